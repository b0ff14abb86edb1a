import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildTradeMarket, describeTerminalLocation, fetchTradeMarket, parseContainerSizes } from './tradeMarketClient';
import { getCachedTradeMarket, packTradeMarket, parseStoredTradeMarket, tradeMarketKey } from './storedTradeMarket';
import { refreshTradeMarket } from './useTradeMarket';
import prices from '../test/fixtures/api/uex/commodities_prices_all.json';
import starSystems from '../test/fixtures/api/uex/star_systems.json';
import terminals from '../test/fixtures/api/uex/terminals@type=commodity.json';

// The browser fake's answers, shaped as the service sends them.
const fixtures: Record<string, { data: Record<string, unknown>[] }> = {
  '/api/uex/star_systems': starSystems,
  '/api/uex/terminals/?type=commodity': terminals,
  '/api/uex/commodities_prices_all': prices,
};

// The browser preview's fetch, answering from the fixtures unless `override` answers.
function serveFixtures(override: (url: string) => Response | undefined = () => undefined) {
  const fetch = vi.fn(async (url: string) => override(url) ?? Response.json(fixtures[url]));
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('building the snapshot', () => {
  const snapshot = buildTradeMarket(
    starSystems.data,
    terminals.data,
    prices.data,
    new Date('2026-03-10T12:00:00.000Z'),
  );

  it('keeps the live, visible systems by name, their terminals by name and their trading rows in order', () => {
    expect(snapshot.fetchedAt).toBe('2026-03-10T12:00:00.000Z');
    // Nyx is not visible and Castra not live: gone with their terminals and rows
    expect(snapshot.systems).toEqual([
      { id: 64, name: 'Pyro' },
      { id: 68, name: 'Stanton' },
    ]);
    expect(snapshot.terminals.map((t) => t.name)).toEqual([
      'Admin - Everus Harbor',
      'Admin - Port Tressler',
      'Drop Point',
      'Ruin Station',
      'Shubin SMO-18',
      'TDD Area 18',
    ]);
    // both prices 0 (Waste), a hidden system's (Gold), a hidden terminal's (Iron)
    // and an unknown terminal's (Tin) rows are dropped
    expect(snapshot.prices.map((p) => `${p.commodityName}@${p.terminalId}`)).toEqual([
      'Agricium@10',
      'Agricium@11',
      'Laranite@12',
      'Laranite@17',
      'Quantanium@10',
      'Quantanium@10',
      'Medical Supplies@13',
      'Titanium@14',
      'Titanium@17',
      'Hydrogen Fuel@13',
    ]);
  });

  it('reads numbers given as text, null places and null container sizes', () => {
    expect(snapshot.terminals.find((t) => t.id === 17)).toEqual({
      id: 17,
      name: 'Admin - Everus Harbor',
      systemId: 68,
      systemName: 'Stanton',
      location: 'Everus Harbor, Hurston',
      supportsAutoload: true,
      hasDockingPort: true,
      hasLoadingDock: true,
      hasFreightElevator: true,
      maxContainerSize: 32,
    });
    expect(snapshot.terminals.find((t) => t.id === 14)).toMatchObject({ location: 'Stanton', maxContainerSize: 0, supportsAutoload: false });
    expect(snapshot.prices[2]).toEqual({
      commodityId: 5,
      commodityName: 'Laranite',
      terminalId: 12,
      buyPrice: 2812.75,
      sellPrice: 0,
      supply: 860,
      demand: 0,
      containerSizes: [],
      updatedAt: '1970-01-01T00:00:00.000Z',
    });
    expect(snapshot.prices[0].updatedAt).toBe('2025-12-15T12:00:00.000Z');
  });

  it.each<[string, unknown, string]>([
    ['0', 0, '1970-01-01T00:00:00.000Z'],
    ['missing', undefined, '1970-01-01T00:00:00.000Z'],
    ['negative', -5, '1970-01-01T00:00:00.000Z'],
    ['beyond the date range', 9e12, '1970-01-01T00:00:00.000Z'],
    ['seconds as text', '1700000000', '2023-11-14T22:13:20.000Z'],
  ])('date_modified %s gives %s', (_case, dateModified, updatedAt) => {
    const built = buildTradeMarket(
      [{ id: 1, name: 'Stanton', is_available_live: 1, is_visible: '0' }],
      [{ id: 2, name: 'T', id_star_system: 1, is_available_live: true, is_visible: 1 }],
      [{ id_commodity: 3, id_terminal: 2, price_buy: 1, date_modified: dateModified }],
    );
    // the text "0" is a set flag
    expect(built.systems).toHaveLength(1);
    expect(built.prices[0].updatedAt).toBe(updatedAt);
  });

  it('gives the rows with the same container sizes one read-only list, built or read back from storage', () => {
    const built = buildTradeMarket(
      [{ id: 1, name: 'Stanton', is_available_live: 1, is_visible: 1 }],
      [{ id: 2, name: 'T', id_star_system: 1, is_available_live: 1, is_visible: 1 }],
      ['1,2,4', '2', '1,2,4'].map((sizes, i) => ({ id_commodity: i, id_terminal: 2, price_buy: 1, container_sizes: sizes })),
    );
    const stored = parseStoredTradeMarket(JSON.parse(JSON.stringify(packTradeMarket(built))));
    for (const snapshot of [built, stored]) {
      const [first, other, same] = snapshot?.prices.map((price) => price.containerSizes) ?? [];
      expect(first).toEqual([1, 2, 4]);
      expect(same).toBe(first);
      expect(other).toEqual([2]);
      expect(Object.isFrozen(first) && Object.isFrozen(other)).toBe(true);
    }
  });
});

describe('terminal locations and container sizes', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['a station over a planet', { space_station_name: 'Port Tressler', planet_name: 'microTech' }, 'Port Tressler, microTech'],
    ['a moon only', { moon_name: 'Wala', planet_name: 'ArcCorp' }, 'Wala'],
    ['an outpost on a moon', { outpost_name: 'SMO-18', moon_name: 'Wala', planet_name: 'ArcCorp' }, 'SMO-18, Wala'],
    ['a code name', { space_station_name: 'RR_CRU_LEO', planet_name: 'Crusader' }, 'Seraphim Station, Crusader'],
    ['nothing but a system', { city_name: null, star_system_name: ' Pyro ' }, 'Pyro'],
    ['nothing at all', { planet_name: '  ', star_system_name: null }, 'Unknown location'],
  ])('%s', (_case, terminal, location) => {
    expect(describeTerminalLocation(terminal)).toBe(location);
  });

  it.each<[unknown, number[]]>([
    ['1,2,2,x,0,32', [1, 2, 32]],
    ['32, 8 ,1', [1, 8, 32]],
    ['', []],
    [null, []],
    [undefined, []],
    [16, [16]],
  ])('container sizes %o → %o', (value, sizes) => {
    expect(parseContainerSizes(value)).toEqual(sizes);
  });
});

describe('fetchTradeMarket and the stored form', () => {
  it('reads the three lists through the preview paths and stores the snapshot', async () => {
    const fetch = serveFixtures();
    const snapshot = await refreshTradeMarket();
    expect(fetch.mock.calls.map(([url]) => url).sort()).toEqual(Object.keys(fixtures).sort());
    expect(snapshot.prices).toHaveLength(10);
    expect(getCachedTradeMarket()).toEqual(snapshot);
  });

  it.each<[string, Response, string | RegExp]>([
    ['a non-OK answer', new Response('busy', { status: 503 }), 'UEX market data returned 503.'],
    ['a body that is not JSON', new Response('<html>', { status: 200 }), /JSON/],
    ['an envelope that is not "ok"', Response.json({ status: 'error', data: [] }), 'UEX returned an unexpected market response.'],
    ['a list that is not a list', Response.json({ status: 'ok', data: { id: 1 } }), 'UEX returned an unexpected market response.'],
  ])('fails on %s, storing nothing and keeping what was stored', async (_case, answer, message) => {
    localStorage.setItem(tradeMarketKey, JSON.stringify({ fetchedAt: 'before', terminals: [], prices: [] }));
    serveFixtures((url) => (url === '/api/uex/terminals/?type=commodity' ? answer : undefined));
    await expect(refreshTradeMarket()).rejects.toThrow(message);
    expect(getCachedTradeMarket()?.fetchedAt).toBe('before');
  });

  it('skips list entries that are not records', async () => {
    serveFixtures((url) =>
      url === '/api/uex/star_systems'
        ? Response.json({ status: 'ok', data: [null, 7, 'x', { id: 68, name: 'Stanton', is_available_live: 1, is_visible: 1 }] })
        : undefined,
    );
    expect((await fetchTradeMarket()).systems).toEqual([{ id: 68, name: 'Stanton' }]);
  });

  it('still answers when storage refuses the write', async () => {
    serveFixtures();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect((await refreshTradeMarket()).prices).toHaveLength(10);
  });
});
