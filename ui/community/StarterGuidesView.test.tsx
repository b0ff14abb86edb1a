import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { waitPatiently } from '../test/waitPatiently';
import { installFakeBridge, rejects, removeFakeBridge } from '../test/fakeBridge';
import { guidesCacheKey, type Guide } from './guidesClient';
import { guideLinkFailure, guidesTimeout, StarterGuidesView } from './StarterGuidesView';

const held = vi.hoisted(() => ({
  walks: [] as { signal: AbortSignal; resolve: (guides: unknown[]) => void; reject: (failure: unknown) => void }[],
}));

vi.mock('./guidesClient', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./guidesClient')>();
  return {
    ...actual,
    fetchGuides: (signal: AbortSignal) =>
      new Promise((resolve, reject) => {
        signal.addEventListener('abort', () => reject(signal.reason));
        held.walks.push({ signal, resolve, reject });
      }),
  };
});

vi.mock('./guideHtml', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./guideHtml')>();
  return { ...actual, prepareGuideHtml: vi.fn(actual.prepareGuideHtml) };
});

const { prepareGuideHtml } = await import('./guideHtml');

const origin = 'https://support.robertsspaceindustries.com';
const now = Date.parse('2026-03-10T12:00:00.000Z');

function guide(id: number, title: string, body = `<p>Body ${id}</p>`): Guide {
  return { id, title, body, url: `${origin}/hc/en-us/articles/${id}`, updated: '2026-01-02T03:04:05Z', group: 'Getting Started' };
}

const last = () => held.walks[held.walks.length - 1];
const alertText = () => screen.queryByRole('alert')?.textContent ?? null;
const titles = () => [...document.querySelectorAll('.guide-summary strong')].map((title) => title.textContent);

beforeEach(() => {
  vi.useFakeTimers({ now });
  held.walks.length = 0;
  vi.mocked(prepareGuideHtml).mockClear();
  Element.prototype.scrollIntoView = vi.fn();
});

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  removeFakeBridge();
});

describe('the Starter Guides view', () => {
  it('shows the stored guides at once, then the fresh ones, grouped by topic, and stores them', async () => {
    localStorage.setItem(guidesCacheKey, JSON.stringify({ guides: [guide(1, 'Stored guide')], fetched: now - 1000 }));
    render(<StarterGuidesView />);
    expect(titles()).toEqual(['Stored guide']);
    expect(screen.getByText('Loading official guides...')).toBeDefined();
    await act(async () =>
      last().resolve([guide(2, 'Welcome'), { ...guide(3, 'Your first ship'), group: 'Ships & Travel' }, guide(4, 'Keybinds')]),
    );
    expect([...document.querySelectorAll('.guide-group h3')].map((h) => h.textContent)).toEqual(['Getting Started', 'Ships & Travel']);
    expect(titles()).toEqual(['Welcome', 'Keybinds', 'Your first ship']);
    expect(document.querySelector('.guide-summary__date')?.textContent).toBe(`Updated ${new Date('2026-01-02T03:04:05Z').toLocaleDateString()}`);
    expect(document.querySelector('.player-market-note')?.textContent).toBe(
      '3 guides · Guide dates are supplied by RSI. Game mechanics may change between patches.',
    );
    expect(JSON.parse(localStorage.getItem(guidesCacheKey)!).fetched).toBe(now);

    fireEvent.change(screen.getByLabelText('Topic'), { target: { value: 'Ships & Travel' } });
    fireEvent.change(screen.getByLabelText('Search guides'), { target: { value: '   ' } });
    expect(titles()).toEqual(['Your first ship']);
    fireEvent.change(screen.getByLabelText('Search guides'), { target: { value: ' FIRST ' } });
    expect(titles()).toEqual(['Your first ship']);
    fireEvent.change(screen.getByLabelText('Search guides'), { target: { value: 'nothing' } });
    expect(screen.getByText('No matching guides.')).toBeDefined();
  });

  it.each<[string, boolean, unknown, string]>([
    ['a failure over the stored guides', true, new Error('RSI guides returned 503.'), 'RSI guides returned 503. Showing cached guides; media requires internet access.'],
    ['a failure without a message', false, new Error(''), 'Could not load RSI guides.'],
  ])('%s', async (_case, stored, failure, text) => {
    if (stored) localStorage.setItem(guidesCacheKey, JSON.stringify({ guides: [guide(1, 'Stored guide')], fetched: now }));
    render(<StarterGuidesView />);
    await act(async () => last().reject(failure));
    expect(alertText()).toBe(text);
    expect(titles()).toEqual(stored ? ['Stored guide'] : []);
  });

  it('aborts its walk when the view closes', () => {
    const view = render(<StarterGuidesView />);
    const walk = last();
    expect(walk.signal.aborted).toBe(false);
    view.unmount();
    expect(walk.signal.aborted).toBe(true);
  });

  it('aborts a walk after 30 seconds with its own reason, and Refresh starts a new one', async () => {
    render(<StarterGuidesView />);
    const walk = last();
    await act(async () => vi.advanceTimersByTimeAsync(29_999));
    expect(walk.signal.aborted).toBe(false);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(alertText()).toBe(guidesTimeout);
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(held.walks).toHaveLength(2);
  });

  it('scrolls "#" links inside the article, opens the others, and cleans a body once while typing', async () => {
    const bridge = installFakeBridge({ 'plugin:opener|open_url': () => null });
    const decoy = document.createElement('p');
    decoy.id = 'section-2';
    document.body.append(decoy);
    render(<StarterGuidesView />);
    await act(async () =>
      last().resolve([
        guide(5, 'Keybinds', '<p><a href="#section-2">Jump</a> <a href="#missing">Nowhere</a> <a href="/hc/en-us/articles/6">Next</a></p><h2 id="section-2">Section 2</h2>'),
      ]),
    );
    const summary = screen.getByRole('button', { name: /Keybinds/ });
    expect(summary.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(summary);
    expect(summary.getAttribute('aria-expanded')).toBe('true');
    expect(localStorage.getItem('keldra:ui-state:v1:guides.expanded')).toBe('[5]');

    fireEvent.click(screen.getByText('Jump'));
    fireEvent.click(screen.getByText('Nowhere'));
    const scrolled = vi.mocked(Element.prototype.scrollIntoView).mock.contexts;
    expect(scrolled).toEqual([document.querySelector('.guide-content h2')]);
    fireEvent.click(screen.getByText('Next'));
    fireEvent.click(screen.getByRole('button', { name: 'Open original guide' }));
    // the opener is imported on first use, slow on a loaded machine
    await waitPatiently(() =>
      expect(bridge.callsOf('plugin:opener|open_url').map(({ url }) => url)).toEqual([
        `${origin}/hc/en-us/articles/6`,
        `${origin}/hc/en-us/articles/5`,
      ]),
    );
    expect(bridge.callsOf('plugin:opener|open_url')).toHaveLength(2);

    fireEvent.change(screen.getByLabelText('Search guides'), { target: { value: 'Key' } });
    fireEvent.change(screen.getByLabelText('Search guides'), { target: { value: 'Keyb' } });
    expect(prepareGuideHtml).toHaveBeenCalledTimes(1);

    bridge.answers['plugin:opener|open_url'] = rejects('refused');
    fireEvent.click(screen.getByText('Next'));
    await waitPatiently(() => expect(alertText()).toBe(guideLinkFailure));
    decoy.remove();
  });

  it('plays a video only when asked', async () => {
    render(<StarterGuidesView />);
    await act(async () =>
      last().resolve([guide(7, 'Videos', '<iframe src="https://www.youtube.com/embed/dQw4w9WgXcQ"></iframe>')]),
    );
    fireEvent.click(screen.getByRole('button', { name: /Videos/ }));
    expect(document.querySelector('.guide-content')?.innerHTML).toBe(
      '<a href="https://www.youtube.com/embed/dQw4w9WgXcQ">Open original media</a>',
    );
    expect(document.querySelector('iframe')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Play video 1' }));
    const frame = document.querySelector('.guide-video iframe')!;
    expect([frame.getAttribute('title'), frame.getAttribute('src'), frame.getAttribute('sandbox')]).toEqual([
      'Guide video 1',
      'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ',
      'allow-scripts allow-same-origin allow-presentation',
    ]);
  });
});
