import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { persistedStatePrefix } from '../frame/persistedState';
import { parseStatusPage, type ServiceStatusSnapshot, type StatusUpdate } from './statusClient';
import { StatusView } from './StatusView';

afterEach(() => localStorage.clear());

const update = (i: number, fields: Partial<StatusUpdate> = {}): StatusUpdate => ({
  id: `update-${i}`,
  title: `Update ${i}`,
  description: `Details of update ${i}`,
  publishedAt: new Date(Date.UTC(2026, 11, 16, 12) - i * 60_000).toISOString(),
  link: `https://status.example.test/issues/${i}/`,
  category: 'Incident',
  level: 'operational',
  ...fields,
});

const snapshotOf = (updates: StatusUpdate[], extra: Partial<ServiceStatusSnapshot> = {}): ServiceStatusSnapshot => ({
  feedTitle: 'RSI Status - Incident History',
  feedDescription: 'Incident history of the RSI platform',
  fetchedAt: '2026-12-16T12:00:00.000Z',
  updates,
  ...extra,
});

const noMarks = { isUnread: () => false, onRead: () => undefined };
const cardTitles = () => [...document.querySelectorAll('.update-card h3')].map((h) => h.textContent);
const loadMore = () => screen.queryByRole('button', { name: 'Load more' });

describe('StatusView', () => {
  it('shows 10 updates, 10 more per click until all, and keeps the count across a remount', () => {
    const snapshot = snapshotOf(Array.from({ length: 25 }, (_, i) => update(i + 1)));
    const { unmount } = render(<StatusView snapshot={snapshot} isLoading={false} {...noMarks} />);
    const counts = [cardTitles().length];
    fireEvent.click(loadMore()!);
    counts.push(cardTitles().length);
    fireEvent.click(loadMore()!);
    counts.push(cardTitles().length);
    expect(counts).toEqual([10, 20, 25]);
    expect(loadMore()).toBeNull();
    expect(cardTitles()[0]).toBe('Update 1');
    unmount();

    expect(localStorage.getItem(`${persistedStatePrefix}status.visible-count`)).toBe('30');
    render(<StatusView snapshot={snapshotOf(snapshot.updates.slice(0, 5))} isLoading={false} {...noMarks} />);
    // a shorter list does not put the count back
    expect(cardTitles().length).toBe(5);
    expect(localStorage.getItem(`${persistedStatePrefix}status.visible-count`)).toBe('30');
  });

  it('without a snapshot shows the waiting heading and no notice', () => {
    render(<StatusView snapshot={null} isLoading={false} {...noMarks} />);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('RSI Status');
    expect(screen.getByText('Waiting for the first feed response.')).toBeTruthy();
    expect(document.querySelector('.current-status, .notice')).toBeNull();
  });

  it('an empty feed shows its notice only when not loading', () => {
    const { rerender } = render(<StatusView snapshot={snapshotOf([])} isLoading {...noMarks} />);
    expect(document.querySelector('.notice')).toBeNull();
    rerender(<StatusView snapshot={snapshotOf([])} isLoading={false} {...noMarks} />);
    expect(document.querySelector('.notice')?.textContent).toBe(
      'No status entries foundThe feed loaded, but it did not contain recent RSS items.',
    );
  });

  it('the current status block: level classes, message, one row per service', () => {
    const currentStatus = parseStatusPage(`
      <div class="summary" data-status="partial">Some systems are slow</div>
      <div class="component">Persistent Universe<span class="component-status" data-status="maintenance">Under Maintenance</span></div>
      <div class="component">Persistent Universe<span class="component-status" data-status="major">Major Outage</span></div>`);
    render(<StatusView snapshot={snapshotOf([], { currentStatus })} isLoading={false} {...noMarks} />);
    const block = document.querySelector('section.current-status')!;
    expect(block.className).toBe('current-status current-status--degraded');
    expect(block.querySelector('.current-status__heading h2')?.textContent).toBe('Some systems are slow');
    const overall = block.querySelector('.current-status__overall')!;
    expect([overall.className, overall.textContent]).toEqual(['current-status__overall current-status__overall--degraded', 'Degraded']);
    const rows = [...block.querySelectorAll('.service-status-row')].map((row) => [
      row.firstElementChild?.textContent,
      row.querySelector('strong')?.className,
      row.querySelector('strong')?.textContent,
    ]);
    expect(rows).toEqual([
      ['Persistent Universe', 'service-status-row__state service-status-row__state--maintenance', 'Under Maintenance'],
      ['Persistent Universe', 'service-status-row__state service-status-row__state--outage', 'Major Outage'],
    ]);
    // the block comes before the feed's heading
    expect(document.querySelector('.updates-section')?.firstElementChild).toBe(block);
  });

  it('cards carry their own text, level dot, link and unread mark', () => {
    const onRead = vi.fn();
    const updates = [
      update(1, { level: 'maintenance', category: 'Maintenance' }),
      update(2, { description: '', link: '' }),
      update(3, { link: 'javascript:alert(1)' }),
    ];
    render(<StatusView snapshot={snapshotOf(updates)} isLoading={false} isUnread={(id) => id === 'update-2'} onRead={onRead} />);
    const cards = [...document.querySelectorAll('.update-card')];
    expect(cards.map((c) => c.className)).toEqual(['update-card', 'update-card update-card--unread', 'update-card']);
    expect(cards[0].querySelector('.level-dot')?.className).toBe('level-dot level-dot--maintenance');
    expect(cards[0].querySelector('.update-card__meta')?.textContent).toContain('Maintenance');
    expect(cards[1].querySelector('.expandable-card__content')?.textContent).toBe('No summary was included in the feed item.');
    expect(cards.map((c) => c.querySelector('a')?.getAttribute('href') ?? null)).toEqual([
      'https://status.example.test/issues/1/',
      null,
      null,
    ]);

    fireEvent.click(cards[1].querySelector('button')!);
    expect(onRead).toHaveBeenCalledWith('update-2');
    expect(cards[1].querySelector('.inline-loading')).toBeNull();
    expect(cards[1].querySelector('.article-content')?.textContent).toBe('No details were included in the feed item.');
  });
});
