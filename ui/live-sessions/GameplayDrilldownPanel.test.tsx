import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { DetailGroup, GameplayDrilldown } from './gameplayRecords';
import { contextText, GameplayDrilldownPanel, lastColumnText, type GameplayDrilldownPanelProps } from './GameplayDrilldownPanel';
import { formatShortDate } from './gameplayFormat';
import sessions from './fixtures/desktop-sessions-drilldown.json';

const group = (overrides: Partial<DetailGroup>): DetailGroup => ({
  key: 'k',
  label: 'k',
  context: null,
  count: 1,
  amount: 0,
  lastSeen: null,
  ...overrides,
});

function propsOf(data: GameplayDrilldown | null, overrides: Partial<GameplayDrilldownPanelProps> = {}): GameplayDrilldownPanelProps {
  const noop = () => undefined;
  return {
    data,
    loading: false,
    error: null,
    limit: 100,
    selectedGroup: null,
    groupData: null,
    groupLoading: false,
    groupError: null,
    groupLimit: 100,
    onSelectGroup: noop,
    onClearGroup: noop,
    onLoadMoreGroup: noop,
    onLoadMore: noop,
    onClose: noop,
    ...overrides,
  };
}

const panel = (data: GameplayDrilldown | null, overrides: Partial<GameplayDrilldownPanelProps> = {}) =>
  render(<GameplayDrilldownPanel {...propsOf(data, overrides)} />);

const answer = (metric: string, totalAmount: number): GameplayDrilldown => ({
  metric,
  title: 'T',
  description: 'D',
  totalRecords: 3,
  totalAmount,
  groups: [],
  events: [],
});

describe('drill-down panel', () => {
  it.each<[string, number, boolean]>([
    ['creditsEarned', 10, true],
    ['creditsSpent', 10, true],
    ['purchases', 0.5, true],
    ['purchases', 0, false],
    ['locationsVisited', 10, false],
    ['sessions', 10, false],
  ])('"Recorded value" for %s with a total of %d: %s', (metric, total, shown) => {
    panel(answer(metric, total));
    expect(screen.queryByText('Recorded value') !== null).toBe(shown);
    expect(screen.getByText('Source records')).toBeTruthy();
  });

  it.each<[string, string, string]>([
    ['a single value shows as written', 'creditsEarned', '243,500 aUEC'],
    ['a title with commas shows as written', 'missionsCompleted', 'Deliver cargo, then return'],
    ['a list is split, trimmed and cleaned', 'locationsVisited', 'Commerce, Cargo, SCShop_Other'],
  ])('context: %s', (_, metric, context) => {
    const expected = metric === 'locationsVisited' ? 'Commerce, Cargo, Other' : context;
    expect(contextText(metric, context)).toBe(expected);
  });

  it('shows a context that starts like a time as a short date', () => {
    expect(contextText('sessions', '2026-09-01T07:00:00+00:00')).toBe(formatShortDate('2026-09-01T07:00:00+00:00'));
  });

  it.each<[string, Partial<DetailGroup>, (lastSeen: string) => string]>([
    ['sessions', { lastSeen: null, context: '2026-09-01T07:00:00+00:00' }, () => 'Open'],
    ['sessions', { lastSeen: '2026-09-01T09:05:00+00:00', context: null }, (end) => formatShortDate(end)],
    ['sessions', { lastSeen: '2026-09-01T09:05:00+00:00', context: '2026-09-01T07:00:00+00:00' }, (end) => `${formatShortDate(end)} · 2h 5m`],
    ['sessions', { lastSeen: '2026-09-01T09:05:00+00:00', context: 'not a time' }, (end) => formatShortDate(end)],
    ['purchases', { lastSeen: '2026-09-01T09:05:00+00:00' }, (end) => formatShortDate(end)],
    ['purchases', { lastSeen: null }, () => '—'],
  ])('last column of %s for %j', (metric, fields, text) => {
    expect(lastColumnText(metric, group(fields))).toBe(text(fields.lastSeen ?? ''));
  });

  it('lists the back end\'s session groups, an open one reading "Open"', () => {
    const { container } = panel(sessions as GameplayDrilldown);
    expect(screen.getByText('Ended / duration')).toBeTruthy();
    const rows = [...container.querySelectorAll('.gameplay-group')];
    expect(rows.map((row) => row.querySelector('.gameplay-groups__last')?.textContent)).toEqual([
      `${formatShortDate('2026-09-01T09:05:59.5+00:00')} · 2h 6m`,
      'Open',
    ]);
    expect(rows[1].querySelector('small')?.textContent).toBe('not a time');
    // the list of sessions carries no events
    expect(screen.queryByText('Event details')).toBeNull();
  });

  it('offers more records only below 500 and while fewer are shown than exist', () => {
    const event = { ...sessions, metric: 'purchases', groups: [], totalRecords: 900 } as GameplayDrilldown;
    const withEvents = { ...event, events: [{ id: 1, sessionId: 1, occurredAt: '', severity: '', category: 'Commerce', eventType: 'item_purchase', title: 't', summary: 's', details: {}, rawSanitized: '', amount: null, quantity: null, location: null, item: null, missionId: null, objectiveId: null }] };
    const { rerender } = panel(withEvents, { limit: 400 });
    expect(screen.getByText('1 shown')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Load more records' })).toBeTruthy();
    rerender(<GameplayDrilldownPanel {...propsOf(withEvents, { limit: 500 })} />);
    expect(screen.queryByRole('button', { name: 'Load more records' })).toBeNull();
  });
});
