import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { persistedStatePrefix } from '../frame/persistedState';
import type { GameplayStatus } from './gameplayRecords';
import { LiveSessionsView } from './LiveSessionsView';
import { buildPreviewData, previewDrilldown, previewSnapshot } from './previewData';
import { deferred, flush, installFakeBridge, removeFakeBridge, type Answer, type Deferred } from '../test/fakeBridge';
import desktopSnapshot from './fixtures/desktop-snapshot.json';
import desktopSessions from './fixtures/desktop-sessions-drilldown.json';

const data = buildPreviewData(Date.parse('2026-08-31T22:00:00Z'));
const store = (key: string, value: unknown) => localStorage.setItem(persistedStatePrefix + key, JSON.stringify(value));
const stored = (key: string) => localStorage.getItem(persistedStatePrefix + key);

// The back end as the sample history answers it, with some commands replaced.
function backEnd(overrides: Record<string, Answer> = {}): Answer {
  return (cmd, args) => {
    if (overrides[cmd]) return overrides[cmd](cmd, args);
    if (cmd === 'get_gameplay_snapshot') {
      const { sessionId, category, search, limit } = args as { sessionId: number | null; category: string | null; search: string | null; limit: number };
      return previewSnapshot({ sessionId, category: category ?? 'all', search: search ?? '', limit }, data);
    }
    if (cmd === 'get_gameplay_drilldown') {
      const { metric, sessionId, limit, groupKey } = args as { metric: string; sessionId: number | null; limit: number; groupKey: string | null };
      return previewDrilldown(metric, sessionId, limit, groupKey, data);
    }
    return null;
  };
}

async function renderView(answer: Answer, overview: GameplayStatus | null = data.status) {
  const bridge = installFakeBridge(answer);
  const view = render(<LiveSessionsView overview={overview} />);
  await act(flush);
  const snapshots = () => bridge.callsOf('get_gameplay_snapshot');
  const drilldowns = () => bridge.callsOf('get_gameplay_drilldown');
  return { ...view, bridge, snapshots, drilldowns, lastSnapshot: () => snapshots().at(-1) };
}

const click = async (element: HTMLElement) => {
  fireEvent.click(element);
  await act(flush);
};
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const tile = (label: string) => button(new RegExp(`^${label}`));
const disabled = (name: string) => (button(name) as HTMLButtonElement).disabled;
const heading = () => document.querySelector('.gameplay-drilldown h3')?.textContent;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
  localStorage.clear();
});

describe('event limit', () => {
  it('returns to 100 on a filter change, not on mount', async () => {
    store('gameplay.limit', 300);
    store('gameplay.mode', 'all');
    const view = await renderView(backEnd());
    expect(view.snapshots()).toEqual([{ sessionId: null, category: null, search: null, offset: 0, limit: 300 }]);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'Commerce' } });
    await act(flush);
    expect(view.lastSnapshot()).toMatchObject({ category: 'Commerce', limit: 100 });
    expect(stored('gameplay.limit')).toBe('100');
  });

  it('returns to 100 when the live scope switches to all sessions', async () => {
    store('gameplay.limit', 300);
    const view = await renderView(backEnd());
    expect(view.lastSnapshot()).toMatchObject({ sessionId: 3, limit: 300 });
    await click(screen.getByRole('tab', { name: 'All sessions' }));
    expect(view.lastSnapshot()).toMatchObject({ sessionId: null, limit: 100 });
    expect(screen.getByText('Combined lifetime totals')).toBeTruthy();
  });

  it('follows the first status to its live session, and the path input takes its log path', async () => {
    store('gameplay.limit', 200);
    const view = await renderView(backEnd({ get_gameplay_snapshot: () => ({ ...desktopSnapshot, status: null }) }), null);
    expect(view.lastSnapshot()).toMatchObject({ sessionId: null, limit: 200 });
    expect(screen.getByRole('heading', { name: 'Current session' })).toBeTruthy();
    view.rerender(<LiveSessionsView overview={data.status} />);
    await act(flush);
    expect(view.lastSnapshot()).toMatchObject({ sessionId: 3, limit: 100 });
    await click(button('Configure game log location'));
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe(data.status.logPath);
  });

  it('"Load more events" goes from 400 to 500, then reads "Refine filters to see more"', async () => {
    store('gameplay.limit', 400);
    const view = await renderView(backEnd({ get_gameplay_snapshot: () => ({ ...data.snapshot, totalMatchingEvents: 9_000 }) }));
    await click(button('Load more events'));
    expect(view.lastSnapshot()).toMatchObject({ limit: 500 });
    expect(disabled('Refine filters to see more')).toBe(true);
    expect(screen.queryByRole('button', { name: 'Load more events' })).toBeNull();
  });
});

describe('tracker actions', () => {
  const actionButtons = ['Auto-detect', 'Save path', 'Re-index'];

  it('shows its text when auto-detect finds nothing, with the buttons disabled only while pending', async () => {
    const found: Deferred<unknown> = deferred();
    const view = await renderView(backEnd({ auto_detect_game_log: () => found.promise }));
    await click(button('Configure game log location'));
    await click(button('Auto-detect'));
    expect(actionButtons.map(disabled)).toEqual([true, true, true]);
    found.resolve(null);
    await act(flush);
    expect(screen.getByRole('alert').textContent).toBe('No LIVE, PTU, or EPTU Game.log was found automatically.');
    expect(actionButtons.map(disabled)).toEqual([false, false, false]);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(view.snapshots()).toHaveLength(1);
  });

  it('takes the found path and refreshes the snapshot 350 ms after success', async () => {
    const view = await renderView(backEnd({ auto_detect_game_log: () => '/home/pilot/LIVE/Game.log' }));
    await click(button('Configure game log location'));
    await click(button('Auto-detect'));
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('/home/pilot/LIVE/Game.log');
    await act(() => vi.advanceTimersByTimeAsync(349));
    expect(view.snapshots()).toHaveLength(1);
    expect(disabled('Save path')).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(view.snapshots()).toHaveLength(2);
    expect(disabled('Save path')).toBe(false);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['Save path', 'set_game_log_path', 'The selected path does not contain a readable Game.log file.'],
    ['Re-index', 'rescan_game_logs', 'Tracker state is unavailable.'],
  ])('"%s" failing shows the program\'s reason', async (name, cmd, backEndText) => {
    const view = await renderView(backEnd({ [cmd]: () => Promise.reject(backEndText) }));
    await click(button('Configure game log location'));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: ' /games/PTU ' } });
    await click(button(name));
    expect(screen.getByRole('alert').textContent).toBe(backEndText);
    expect(actionButtons.map(disabled)).toEqual([false, false, false]);
    if (cmd === 'set_game_log_path') expect(view.bridge.callsOf(cmd)).toEqual([{ path: ' /games/PTU ' }]);
  });
});

describe('failed commands', () => {
  const refuse = () => Promise.reject('database is locked');
  it.each<[string, Record<string, Answer>, string[], string]>([
    ['snapshot', { get_gameplay_snapshot: refuse }, [], 'Could not load gameplay sessions.'],
    ['drill-down', { get_gameplay_drilldown: refuse }, ['Purchases'], 'Could not load these details.'],
    [
      'group records',
      { get_gameplay_drilldown: (cmd, args) => (args.groupKey === null ? backEnd()(cmd, args) : refuse()) },
      ['Purchases', 'Ball Turret'],
      'Could not load this activity.',
    ],
  ])('a failed %s shows its fixed text', async (_, overrides, clicks, text) => {
    await renderView(backEnd(overrides));
    for (const name of clicks) await click(button(new RegExp(`^${name}`)));
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByText('database is locked')).toBeNull();
  });
});

describe('drill-down', () => {
  it('loads the chosen tile, drops a superseded load and reloads the active tile afresh', async () => {
    const answers: Deferred<unknown>[] = [];
    const view = await renderView(
      backEnd({
        get_gameplay_drilldown: () => {
          answers.push(deferred());
          return answers[answers.length - 1].promise;
        },
      }),
    );
    await click(tile('Credits earned'));
    expect(view.drilldowns()).toEqual([{ metric: 'creditsEarned', sessionId: 3, groupKey: null, limit: 100 }]);
    expect(heading()).toBe('Loading details');
    expect(screen.getByText('Reading full session history...')).toBeTruthy();
    expect(tile('Credits earned').getAttribute('aria-pressed')).toBe('true');

    await click(tile('Purchases'));
    answers[1].resolve(previewDrilldown('purchases', 3, 100, null, data));
    await act(flush);
    answers[0].resolve(previewDrilldown('creditsEarned', 3, 100, null, data));
    await act(flush);
    expect(heading()).toBe('Purchases');

    await click(tile('Purchases'));
    expect(view.drilldowns().at(-1)).toEqual({ metric: 'purchases', sessionId: 3, groupKey: null, limit: 100 });
    expect(heading()).toBe('Loading details');
    answers[2].resolve(previewDrilldown('purchases', 3, 100, null, data));
    await act(flush);
    expect(heading()).toBe('Purchases');
  });

  it('opens a group, closes it on a second choice, and closes the panel', async () => {
    const view = await renderView(backEnd());
    await click(tile('Purchases'));
    const row = button(/^Ball Turret/);
    await click(row);
    expect(view.drilldowns().at(-1)).toEqual({ metric: 'purchases', sessionId: 3, groupKey: 'Ball Turret', limit: 100 });
    expect(row.getAttribute('aria-pressed')).toBe('true');
    const detail = document.querySelector('.gameplay-group-detail') as HTMLElement;
    expect(within(detail).getByText('Matching records')).toBeTruthy();
    expect(screen.queryByText('Event details')).toBeNull();
    await click(row);
    expect(document.querySelector('.gameplay-group-detail')).toBeNull();
    expect(screen.getByText('Event details')).toBeTruthy();

    await click(button('Close details'));
    expect(document.querySelector('.gameplay-drilldown')).toBeNull();
    const calls = view.drilldowns().length;
    await click(tile('Purchases'));
    expect(view.drilldowns()).toHaveLength(calls + 1);
  });

  it('choosing a session in the history scopes the view to it and closes the panel', async () => {
    const view = await renderView(backEnd());
    await click(tile('Sessions'));
    fireEvent.change(screen.getByPlaceholderText('Search events, items, or locations'), { target: { value: 'cargo' } });
    await act(flush);
    const history = document.querySelectorAll<HTMLElement>('.session-history__item');
    expect([...history].map((item) => item.querySelector('.session-badge')?.textContent)).toEqual(['Live', '2h 0m', '3h 0m']);
    await click(history[1]);
    expect(document.querySelector('.gameplay-drilldown')).toBeNull();
    expect(view.lastSnapshot()).toEqual({ sessionId: 2, category: null, search: null, offset: 0, limit: 100 });
    const tabs = screen.getAllByRole('tab');
    expect(tabs).toHaveLength(3);
    expect(tabs[2].getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Viewing one archived session')).toBeTruthy();
    expect(history[1].getAttribute('aria-pressed')).toBe('true');
    await click(screen.getByRole('tab', { name: 'Live session' }));
    expect(stored('gameplay.session')).toBe('2');
  });
});

describe('the back end\'s answers', () => {
  it('renders the records as the desktop program writes them', async () => {
    const status = desktopSnapshot.status as GameplayStatus;
    await renderView(
      backEnd({ get_gameplay_snapshot: () => desktopSnapshot, get_gameplay_drilldown: () => desktopSessions }),
      status,
    );
    expect(document.querySelector('.tracker-banner')?.className).toBe('tracker-banner tracker-banner--offline');
    expect(screen.getByText('Game log not connected')).toBeTruthy();
    expect(screen.getByText(status.logPath ?? '')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Current session' })).toBeTruthy();
    expect(screen.getByText('3 matching')).toBeTruthy();
    expect(tile('Credits earned').textContent).toContain('0 aUEC');
    expect(screen.getByRole('option', { name: 'Commerce (1)' })).toBeTruthy();
    const minor = [...document.querySelectorAll('.session-history__line--minor span:first-child')].map((s) => s.textContent);
    expect(minor).toEqual(['PTU', 'LIVE']);
    const badges = [...document.querySelectorAll('.session-badge')].map((b) => b.textContent);
    expect(badges).toEqual(['2h 6m', 'Open']);
    expect(screen.getByText('not a time')).toBeTruthy();
    expect(screen.getByText('2026-09-01 08:10:00 local')).toBeTruthy();
    await click(tile('Sessions'));
    expect(heading()).toBe('Captured sessions');
    expect(document.querySelectorAll('.gameplay-group')).toHaveLength(2);
  });
});
