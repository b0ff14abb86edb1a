import { renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { askedFor, readApiFixture, stubFixtureFetch } from '../test/fixtureFetch';
import {
  buildComponentDetail,
  componentCategoryIds,
  componentDetailsKey,
  componentSpecifications,
  componentsSnapshotKey,
  fetchComponentDetail,
  fetchComponentSnapshot,
  loadComponentSnapshot,
  noDetailText,
  type ComponentDetail,
  type ComponentSnapshot,
} from './componentsClient';
import { testComponent } from './testComponents';
import { useComponents } from './useComponents';

const uuid = (n: number) => `c0a1e5f2-0000-4000-8000-000000000${n}`;
const fetchedAt = '2026-12-16T10:00:00.000Z';
const stored: ComponentSnapshot = { fetchedAt, components: [testComponent({ name: 'Stored' })] };

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('component snapshot', () => {
  it('builds the fixture from the 24 lists, each item once with its cheapest shop first', async () => {
    const fetch = stubFixtureFetch();
    const snapshot = await fetchComponentSnapshot();
    expect(askedFor(fetch)).toEqual([
      ...componentCategoryIds.map((id) => `/api/uex/items?id_category=${id}`),
      '/api/uex/items_prices_all',
      '/api/uex/terminals?type=item',
    ]);
    // the Atlas is listed again under a later category: the earlier record stays
    expect(snapshot.components.map((c) => c.name)).toEqual([
      'Arbor MH1',
      'Atlas',
      'Bracer',
      'CF-337 Panther Repeater',
      'FR-66',
      'Tractor Beam',
    ]);
    const [arbor, atlas, bracer, panther, , tractor] = snapshot.components;
    expect(bracer).toEqual({
      id: 101,
      uuid: uuid(101),
      name: 'Bracer',
      manufacturer: 'Aegis Dynamics',
      section: 'Systems',
      category: 'Coolers',
      size: '1',
      gameVersion: '4.2',
      // the 100 aUEC row belongs to a category outside the 22 and is ignored
      purchaseLocations: [
        { terminal: "Cousin Crow's Custom Crafts - Orison", location: 'Orison, Crusader, Stanton', price: 7300 },
        { terminal: 'Platinum Bay - Everus Harbor', location: 'Everus Harbor, Hurston, Stanton', price: 7500 },
      ],
    });
    // a 0 price is no shop; an unknown terminal has no location
    expect(atlas.purchaseLocations).toEqual([
      { terminal: "Dumper's Depot", location: 'Location details unavailable', price: 37000 },
    ]);
    expect(panther.size).toBe('3');
    expect(arbor.purchaseLocations).toEqual([]);
    expect(tractor).toEqual({
      id: 106,
      name: 'Tractor Beam',
      manufacturer: 'Unknown manufacturer',
      section: 'Ship Components',
      category: 'Component',
      size: '—',
      gameVersion: 'Unknown',
      purchaseLocations: [],
    });
    expect(loadComponentSnapshot()).toEqual(snapshot);
  });

  it.each<[string, string, () => Response, string]>([
    ['a failing category', '/api/uex/items?id_category=90', () => new Response('busy', { status: 503 }), 'Component source returned 503.'],
    ['status "error"', '/api/uex/items_prices_all', () => Response.json({ status: 'error', data: [] }), 'UEX returned an unexpected component response.'],
    ['data that is no list', '/api/uex/terminals?type=item', () => Response.json({ status: 'ok', data: {} }), 'UEX returned an unexpected component response.'],
    ['a body that is no JSON', '/api/uex/items?id_category=19', () => new Response('<html>maintenance</html>'), 'JSON'],
  ])('fails on %s and keeps the stored snapshot', async (_name, path, answer, text) => {
    localStorage.setItem(componentsSnapshotKey, JSON.stringify(stored));
    stubFixtureFetch({ [path]: answer });
    await expect(fetchComponentSnapshot()).rejects.toThrow(text);
    expect(loadComponentSnapshot()).toEqual(stored);
  });

  it('useComponents shows the stored snapshot beside a failed refresh', async () => {
    localStorage.setItem(componentsSnapshotKey, JSON.stringify(stored));
    stubFixtureFetch({ '/api/uex/items?id_category=33': () => new Response('', { status: 500 }) });
    const { result } = renderHook(() => useComponents());
    expect(result.current).toMatchObject({ snapshot: stored, usingCache: true });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toMatchObject({ snapshot: stored, error: 'Component source returned 500.', usingCache: true });
  });

  it.each<[string, string | null]>([
    ['nothing', null],
    ['text that is no JSON', '{"fetchedAt":'],
    ['an empty fetchedAt', JSON.stringify({ fetchedAt: '', components: [] })],
    ['components that are no list', JSON.stringify({ fetchedAt, components: {} })],
  ])('reads %s as no stored snapshot', (_name, text) => {
    if (text !== null) localStorage.setItem(componentsSnapshotKey, text);
    expect(loadComponentSnapshot()).toBeNull();
  });
});

describe('component specifications', () => {
  it.each<[string, Record<string, unknown>, [string, string][]]>([
    [
      'a quantum drive, in table order',
      {
        quantum_drive: {
          fuel_efficiency: '0.85',
          standard_jump: { cooldown_time: 12, spool_up_time: 4.5, drive_speed_formatted: '283,000 km/s' },
        },
      },
      [
        ['Quantum speed', '283,000 km/s'],
        ['Spool time', '4.5 s'],
        ['Cooldown', '12 s'],
        ['Fuel efficiency', '0.85'],
      ],
    ],
    [
      'en-US grouping with 2 fraction digits',
      { missile: { damage_total: 1234.567, speed: 1000 } },
      [
        ['Missile damage', '1,234.57'],
        ['Missile speed', '1,000 m/s'],
      ],
    ],
    ['both lock ranges 0', { missile: { lock_range_min: 0, lock_range_max: 0 } }, [['Lock range', '0–0 m']]],
    ['one lock range only', { missile: { lock_range_max: 5000 } }, []],
    // a first value of 0 is taken, so the row is left out
    ['a shield health of 0', { shield: { max_shield_health: 0, max_health: 900 } }, []],
    ['a missing first value', { shield: { max_shield_health: null, max_health: 900 } }, [['Shield health', '900 HP']]],
    ['values of the wrong kind', { vehicle_weapon: { type: 7, range: 'far', rpm: '' }, mining_laser: { mining_laser_power: '1850 - 3700' } }, [['Mining power', '1850 - 3700']]],
  ])('reads %s', (_name, record, rows) => {
    expect(componentSpecifications(record).map(({ label, value }) => [label, value])).toEqual(rows);
  });

  it('keeps the first 12 present rows', async () => {
    const { data } = JSON.parse(await readApiFixture(`sc-wiki/items/${uuid(104)}.json`)) as { data: Record<string, unknown> };
    const rows = componentSpecifications(data);
    expect(rows).toHaveLength(12);
    expect(rows.slice(0, 3).map((r) => r.value)).toEqual(['6 pwr/s', '3 cool/s', '1,200 HP']);
    expect(rows.at(-1)).toEqual({ label: 'Module slots', value: '2' });
  });
});

describe('component detail', () => {
  const asked = testComponent({ uuid: 'a b/c', category: 'Coolers', size: '—', gameVersion: '4.2' });

  it('reads a sparse record with the component’s fallbacks', () => {
    const detail = buildComponentDetail({ description: { en_EN: ' **Cold**  and\n\n*quiet* ' } }, { ...asked, uuid: 'a b/c' });
    expect(detail).toEqual({
      uuid: 'a b/c',
      description: 'Cold and quiet',
      type: 'Coolers',
      size: 0,
      grade: 'Unknown',
      itemClass: 'Unknown',
      mass: 0,
      health: 0,
      repairable: null,
      imageUrl: null,
      wikiUrl: 'https://api.star-citizen.wiki/items/a%20b%2Fc',
      version: '4.2',
      specifications: [],
    });
  });

  it.each<[string, Record<string, unknown>, Partial<ComponentDetail>]>([
    ['a slug', { slug: 'bracer' }, { wikiUrl: 'https://api.star-citizen.wiki/items/bracer' }],
    ['its own page', { web_url: 'https://star-citizen.wiki/Bracer' }, { wikiUrl: 'https://star-citizen.wiki/Bracer' }],
    ['a "javascript:" page', { web_url: 'javascript:alert(1)', slug: 'bracer' }, { wikiUrl: 'https://api.star-citizen.wiki/items/bracer' }],
    [
      'a thumbnail that is not http(s)',
      { images: [{ thumbnail_url: 'data:image/png;base64,AA', original_url: 'https://media.starcitizen.tools/b.png' }] },
      { imageUrl: 'https://media.starcitizen.tools/b.png' },
    ],
    ['durability and type', { type: 'Cooler', size: 2, durability: { health: '250', repairable: false } }, { type: 'Cooler', size: 2, health: 250, repairable: false }],
  ])('reads %s', (_name, record, fields) => {
    expect(buildComponentDetail(record, { ...asked, uuid: 'a b/c' })).toMatchObject(fields);
  });
});

describe('fetchComponentDetail', () => {
  const detailOf = (n: number) => testComponent({ id: n, uuid: uuid(n) });
  const cache = () => JSON.parse(localStorage.getItem(componentDetailsKey) ?? '{}') as Record<string, { savedAt: string }>;

  it('asks the wiki once for a uuid, percent-encoded, and answers later calls from the cache', async () => {
    const fetch = stubFixtureFetch({ '/api/sc-wiki/items/x%2F1%3F': () => Response.json({ data: { uuid: 'another' } }) });
    const odd = testComponent({ uuid: 'x/1?' });
    expect((await fetchComponentDetail(odd)).uuid).toBe('another');
    // cached under the uuid asked for, not the record's
    expect(Object.keys(cache())).toEqual(['x/1?']);
    expect((await fetchComponentDetail(detailOf(103))).specifications).toHaveLength(4);
    await fetchComponentDetail(odd);
    await fetchComponentDetail(detailOf(103));
    expect(askedFor(fetch)).toEqual(['/api/sc-wiki/items/x%2F1%3F', `/api/sc-wiki/items/${uuid(103)}`]);
  });

  it.each<[string, () => Response, string]>([
    ['a failing status', () => new Response('', { status: 404 }), 'Component source returned 404.'],
    // no message of its own: the dialog shows its fallback
    ['an answer without a data record', () => Response.json({ data: [] }), ''],
  ])('fails on %s and caches nothing', async (_name, answer, message) => {
    stubFixtureFetch({ [`/api/sc-wiki/items/${uuid(101)}`]: answer });
    const failure = await fetchComponentDetail(detailOf(101)).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
    expect(localStorage.getItem(componentDetailsKey)).toBeNull();
  });

  it('fails at once without a uuid', async () => {
    const fetch = stubFixtureFetch();
    await expect(fetchComponentDetail(testComponent({}))).rejects.toThrow(noDetailText);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('asks again after 7 days, and keeps the 20 newest entries', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const start = Date.parse('2026-12-01T00:00:00.000Z');
    vi.setSystemTime(start);
    const fetch = stubFixtureFetch({ '/api/sc-wiki/items/u21': () => Response.json({ data: {} }) });
    await fetchComponentDetail(detailOf(103));
    vi.setSystemTime(start + 604_800_000);
    await fetchComponentDetail(detailOf(103));
    expect(fetch).toHaveBeenCalledTimes(1);
    vi.setSystemTime(start + 604_800_001);
    await fetchComponentDetail(detailOf(103));
    expect(fetch).toHaveBeenCalledTimes(2);

    const entries = Object.fromEntries(
      Array.from({ length: 20 }, (_, i) => [`u${i + 1}`, { savedAt: new Date(start + i * 1000).toISOString(), detail: {} }]),
    );
    localStorage.setItem(componentDetailsKey, JSON.stringify(entries));
    await fetchComponentDetail(testComponent({ uuid: 'u21' }));
    const kept = Object.keys(cache());
    expect(kept).toHaveLength(20);
    expect(kept).toContain('u21');
    expect(kept).not.toContain('u1');
  });
});
