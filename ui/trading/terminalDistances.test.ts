import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { waitPatiently } from '../test/waitPatiently';
import { terminalDistancesKey } from './terminalDistances';

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('getTerminalDistance', () => {
  const hour = 3_600_000;
  // Each test gets the module afresh: the queue and pending lookups are module state.
  const load = async () => (await import('./terminalDistances')).getTerminalDistance;
  const distanceAnswer = (distance: unknown) => Response.json({ status: 'ok', data: { distance } });
  const pathOf = (origin: number, destination: number) =>
    `/api/uex/terminals_distances?id_terminal_origin=${origin}&id_terminal_destination=${destination}`;
  const storedDistances = () => JSON.parse(localStorage.getItem(terminalDistancesKey) ?? '{}');

  // A fetch whose answers the test gives one by one.
  function controlledFetch() {
    const pending: { url: string; answer: (response: Response) => void }[] = [];
    const fetch = vi.fn(
      (url: string) => new Promise<Response>((resolve) => pending.push({ url, answer: resolve })),
    );
    vi.stubGlobal('fetch', fetch);
    return { fetch, pending };
  }

  beforeEach(() => {
    vi.resetModules();
    vi.useFakeTimers({ now: Date.parse('2026-03-10T12:00:00Z') });
  });
  afterEach(() => vi.useRealTimers());

  it('answers from the cache for 12 hours, then asks again and stores the new entry', async () => {
    const getTerminalDistance = await load();
    const fetch = vi.fn(async (_url: string) => distanceAnswer('31.5'));
    vi.stubGlobal('fetch', fetch);
    const stored = { distance: 12.25, fetchedAt: Date.now() - 12 * hour + 1 };
    localStorage.setItem(terminalDistancesKey, JSON.stringify({ '10-17': stored }));
    expect(await getTerminalDistance(10, 17)).toBe(12.25);
    expect(fetch).not.toHaveBeenCalled();

    vi.advanceTimersByTime(1);
    expect(await getTerminalDistance(10, 17)).toBe(31.5);
    expect(fetch.mock.calls.map(([url]) => url)).toEqual([pathOf(10, 17)]);
    expect(storedDistances()).toEqual({ '10-17': { distance: 31.5, fetchedAt: Date.now() } });
    // the other direction is a pair of its own
    await getTerminalDistance(17, 10);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it('keeps the 500 newest pairs, so the record cannot fill web storage', async () => {
    const getTerminalDistance = await load();
    vi.stubGlobal('fetch', vi.fn(async () => distanceAnswer(2)));
    const older = Object.fromEntries(Array.from({ length: 600 }, (_, n) => [`${n}-0`, { distance: 1, fetchedAt: n }]));
    localStorage.setItem(terminalDistancesKey, JSON.stringify(older));
    await getTerminalDistance(7, 8);
    const kept = Object.keys(storedDistances());
    expect(kept).toHaveLength(500);
    expect(kept).toContain('7-8');
    expect(kept).toContain('599-0');
    expect(kept).not.toContain('100-0');
  });

  it('shares one request between callers of the same pair', async () => {
    const getTerminalDistance = await load();
    const { fetch, pending } = controlledFetch();
    const first = getTerminalDistance(1, 2);
    const second = getTerminalDistance(1, 2);
    await waitPatiently(() => expect(pending).toHaveLength(1));
    pending[0].answer(distanceAnswer(4));
    expect(await Promise.all([first, second])).toEqual([4, 4]);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('tries three times, waiting 350 and 700 ms, and fails with the third failure', async () => {
    const getTerminalDistance = await load();
    const statuses = [500, 502, 503];
    const fetch = vi.fn(async () => new Response('', { status: statuses[fetch.mock.calls.length - 1] }));
    vi.stubGlobal('fetch', fetch);
    const lookup = getTerminalDistance(3, 4);
    const settled = lookup.catch((failure: Error) => failure.message);
    await vi.advanceTimersByTimeAsync(1049);
    expect(fetch).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(await settled).toBe('UEX market data returned 503.');
    expect(fetch).toHaveBeenCalledTimes(3);
    expect(localStorage.getItem(terminalDistancesKey)).toBeNull();
  });

  it.each<[string, unknown]>([
    ['-1', -1],
    ['null', null],
    ['missing', undefined],
    ['not a number', 'far'],
    ['blank text', ' '],
  ])('fails at once on a distance that is %s, stores nothing and asks again next time', async (_case, distance) => {
    const getTerminalDistance = await load();
    const fetch = vi.fn(async () => distanceAnswer(distance));
    vi.stubGlobal('fetch', fetch);
    await expect(getTerminalDistance(5, 6)).rejects.toThrow('UEX returned an invalid route distance.');
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(terminalDistancesKey)).toBeNull();
    await getTerminalDistance(5, 6).catch(() => undefined);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it('runs four lookups at once, a fifth when one ends, keeping entries stored meanwhile', async () => {
    const getTerminalDistance = await load();
    const { pending } = controlledFetch();
    const lookups = [1, 2, 3, 4, 5].map((n) => getTerminalDistance(n, 100));
    await waitPatiently(() => expect(pending).toHaveLength(4));
    // another tab or lookup stores an entry while these run
    localStorage.setItem(terminalDistancesKey, JSON.stringify({ '9-9': { distance: 1, fetchedAt: 1 } }));
    pending[1].answer(distanceAnswer(20));
    await waitPatiently(() => expect(pending).toHaveLength(5));
    expect(pending[4].url).toBe(pathOf(5, 100));
    pending.forEach(({ answer }, n) => n !== 1 && answer(distanceAnswer(n * 10)));
    expect(await Promise.all(lookups)).toEqual([0, 20, 20, 30, 40]);
    expect(Object.keys(storedDistances()).sort()).toEqual(['1-100', '2-100', '3-100', '4-100', '5-100', '9-9']);
  });

  it('a job keeps its slot through its retry waits', async () => {
    const getTerminalDistance = await load();
    const { pending } = controlledFetch();
    const lookups = [1, 2, 3, 4, 5].map((n) => getTerminalDistance(n, 200).catch(() => 'failed'));
    await waitPatiently(() => expect(pending).toHaveLength(4));
    pending[0].answer(new Response('', { status: 500 }));
    await vi.advanceTimersByTimeAsync(349);
    expect(pending).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(1);
    // the retry of the first, not the fifth job
    expect(pending.map((p) => p.url).slice(4)).toEqual([pathOf(1, 200)]);
    pending.slice(1).forEach(({ answer }) => answer(distanceAnswer(1)));
    await waitPatiently(() => expect(pending).toHaveLength(6));
    pending[5].answer(distanceAnswer(1));
    expect(await Promise.all(lookups)).toEqual([1, 1, 1, 1, 1]);
  });

  it.each<[string, number, number]>([
    ['a fraction', 1.5, 2],
    ['NaN', Number.NaN, 2],
    ['beyond safe integers', 2 ** 53, 2],
    ['an unsafe destination', 2, Number.POSITIVE_INFINITY],
  ])('an id that is %s sends nothing and stores nothing', async (_case, origin, destination) => {
    const getTerminalDistance = await load();
    const fetch = vi.fn(async () => distanceAnswer(1));
    vi.stubGlobal('fetch', fetch);
    await expect(getTerminalDistance(origin, destination)).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(2000);
    expect(fetch).not.toHaveBeenCalled();
    expect(localStorage.getItem(terminalDistancesKey)).toBeNull();
  });
});
