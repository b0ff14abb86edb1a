import { describe, expect, it } from 'vitest';
import { anyRoute, testPrice as price, testTerminal as terminal } from './testMarket';
import type { CommodityPrice, MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';
import {
  affordableUnits,
  autoloadSeconds,
  estimateRouteDistance,
  findTradeRoutes,
  getCargoAccessProfile,
  manualHandlingSeconds,
  splitIntoBoxes,
  terminalMatchesFilter,
  travelSeconds,
  type TradeRouteCriteria,
} from './tradeRouteEngine';


const dockAndPort = { hasDockingPort: true, hasLoadingDock: true };

function market(terminals: MarketTerminal[], prices: CommodityPrice[]): TradeMarketSnapshot {
  return { fetchedAt: '2026-03-10T12:00:00.000Z', systems: [], terminals, prices };
}

describe('cargo access', () => {
  it.each<[string, string | null, string]>([
    ['Hull C with blanks around it', '  Hull C ', 'external-dock'],
    ['Hull D in capitals', 'HULL D', 'external-dock'],
    ['Hull E', 'hull e', 'external-dock'],
    ['Hull C Mk2', 'Hull C Mk2', 'standard'],
    ['Hull A', 'Hull A', 'standard'],
    ['no ship', null, 'standard'],
  ])('%s', (_case, name, mode) => {
    const profile = getCargoAccessProfile(name === null ? null : { name });
    expect(profile.mode).toBe(mode);
    expect(profile.label).toBe(mode === 'standard' ? 'Standard cargo access' : 'External loading required');
  });

  const station = terminal(7, 'Station', 1, 'Station', { supportsAutoload: true, ...dockAndPort });
  it.each<[string, MarketTerminal, Parameters<typeof terminalMatchesFilter>[1], number | null, boolean, 'standard' | 'external-dock', boolean]>([
    ['no filter', station, null, null, false, 'standard', true],
    ['ids of 0 are none', station, 0, 0, true, 'external-dock', true],
    ['its system and id', station, 1, 7, false, 'standard', true],
    ['another system', station, 2, null, false, 'standard', false],
    ['another terminal', station, null, 8, false, 'standard', false],
    ['no automated loading', { ...station, supportsAutoload: false }, null, null, true, 'standard', false],
    ['a loading dock without a docking port', { ...station, hasDockingPort: false }, null, null, false, 'external-dock', false],
    ['a docking port without a loading dock', { ...station, hasLoadingDock: false }, null, null, false, 'external-dock', false],
    ['neither, for a standard ship', { ...station, hasDockingPort: false, hasLoadingDock: false }, null, null, false, 'standard', true],
  ])('terminal filter: %s', (_case, candidate, systemId, terminalId, autoloadOnly, mode, matches) => {
    expect(terminalMatchesFilter(candidate, systemId, terminalId, autoloadOnly, mode)).toBe(matches);
  });
});

describe('funds, boxes and handling', () => {
  it.each<[number | null, number, boolean, number]>([
    [400, 950, true, 0],
    [500, 950, true, 0],
    [10_500, 950, true, 10],
    [10_500, 950, false, 11],
    [0, 10, false, 0],
    [-5, 10, false, 0],
    [null, 10, true, Number.POSITIVE_INFINITY],
  ])('funds %s at %s aUEC (automated %s) buy %s units', (funds, buyPrice, autoload, units) => {
    expect(affordableUnits(funds, buyPrice, autoload)).toBe(units);
  });

  it('splits greedily, largest box first, and times each side', () => {
    const tenScu = splitIntoBoxes(10, [2, 4]);
    expect(tenScu).toEqual([
      { size: 4, count: 2 },
      { size: 2, count: 1 },
    ]);
    expect([manualHandlingSeconds(tenScu), autoloadSeconds(tenScu)]).toEqual([150, 86]);
    // 16 of the 48 SCU fit no box and take no time
    const fortyEight = splitIntoBoxes(48, [24, 32]);
    expect(fortyEight).toEqual([{ size: 32, count: 1 }]);
    expect([manualHandlingSeconds(fortyEight), autoloadSeconds(fortyEight)]).toEqual([90, 120]);
    // a size outside the table takes 4 s per SCU
    expect(autoloadSeconds(splitIntoBoxes(7, [3]))).toBe(60 + 2 * 12);
    expect(splitIntoBoxes(0, [1, 2])).toEqual([]);
  });
});

describe('finding routes', () => {
  const origin = terminal(1, 'Origin', 1, 'Port A, microTech', { supportsAutoload: true });
  const destination = terminal(2, 'Destination', 1, 'Port B, Hurston', { supportsAutoload: true });
  const boxes = { containerSizes: [1, 2, 4] };
  const dropOffBoxes = { containerSizes: [2, 4, 8] };

  it('carries whole shared boxes and works out every figure', () => {
    const snapshot = market(
      [origin, destination],
      [
        price(5, 'Laranite', 1, { buyPrice: 950, supply: 11, ...boxes, updatedAt: '2026-03-10T09:00:00.000Z' }),
        price(5, 'Laranite', 2, { sellPrice: 2000, demand: 900, ...dropOffBoxes }),
      ],
    );
    const [route, ...others] = findTradeRoutes(snapshot, { ...anyRoute, funds: 10_500, autoloadOnly: true }, 'profit');
    expect(others).toEqual([]);
    expect(route).toEqual({
      id: '1-2-5',
      commodityId: 5,
      commodityName: 'Laranite',
      origin,
      destination,
      buyPrice: 950,
      sellPrice: 2000,
      unitProfit: 1050,
      // 10 units affordable, in boxes of 2 and 4
      cargoScu: 10,
      availableSupply: 11,
      availableDemand: 900,
      originContainerSizes: [1, 2, 4],
      destinationContainerSizes: [2, 4, 8],
      compatibleContainerSizes: [2, 4],
      usesAutoload: true,
      boxManifest: [
        { size: 4, count: 2 },
        { size: 2, count: 1 },
      ],
      commodityCost: 9500,
      loadingCost: 1000,
      unloadingCost: 1000,
      handlingCost: 2000,
      loadingSeconds: 86,
      unloadingSeconds: 86,
      handlingSeconds: 172,
      // only the loading fee is paid up front
      investment: 10_500,
      grossProfit: 10_500,
      profit: 8500,
      roi: (8500 / 10_500) * 100,
      updatedAt: '2026-03-10T09:00:00.000Z',
    });

    const manual = findTradeRoutes(snapshot, anyRoute, 'profit')[0];
    expect(manual).toMatchObject({ cargoScu: 10, loadingSeconds: 150, handlingSeconds: 300, handlingCost: 0, investment: 9500 });
    expect(findTradeRoutes(snapshot, { ...anyRoute, funds: 400, autoloadOnly: true }, 'profit')).toEqual([]);
  });

  it.each<[string, Partial<CommodityPrice>, Partial<CommodityPrice>, Partial<TradeRouteCriteria>, number | null]>([
    // 1,000 aUEC gross against 2,000 aUEC of fees
    ['a margin the fees eat', { buyPrice: 100, supply: 10 }, { sellPrice: 200 }, { autoloadOnly: true }, null],
    ['a margin the fees just cover', { buyPrice: 100, supply: 10 }, { sellPrice: 300 }, { autoloadOnly: true }, null],
    ['the same margin by hand', { buyPrice: 100, supply: 10 }, { sellPrice: 200 }, {}, 10],
    ['equal prices', { buyPrice: 200 }, { sellPrice: 200 }, {}, null],
    ['no shared box size', { containerSizes: [1, 2] }, { containerSizes: [4, 8] }, {}, null],
    ['fewer units than the smallest shared box', { supply: 3, containerSizes: [4, 8] }, { containerSizes: [4] }, {}, null],
    ['boxes of 24 and 32', { supply: 50, containerSizes: [24, 32] }, { containerSizes: [24, 32] }, { cargoCapacity: 48 }, 48],
    ['a fractional capacity', {}, {}, { cargoCapacity: 46.9 }, 46],
    ['no capacity', {}, {}, { cargoCapacity: 0 }, null],
    ['no funds', {}, {}, { funds: 0 }, null],
    ['no demand', {}, { demand: 0 }, {}, null],
  ])('%s', (_case, buy, sell, criteria, cargoScu) => {
    const snapshot = market(
      [origin, destination],
      [
        price(5, 'Laranite', 1, { buyPrice: 100, supply: 500, containerSizes: [1], ...buy }),
        price(5, 'Laranite', 2, { sellPrice: 150, demand: 500, containerSizes: [1], ...sell }),
      ],
    );
    const routes = findTradeRoutes(snapshot, { ...anyRoute, ...criteria }, 'profit');
    expect(routes.map((route) => route.cargoScu)).toEqual(cargoScu === null ? [] : [cargoScu]);
  });

  it('pairs only a commodity with itself, never a terminal with itself, and ranks by each key', () => {
    const third = terminal(3, 'Third', 1, 'Port C', { ...dockAndPort });
    const snapshot = market(
      [origin, destination, third],
      [
        // buys and sells at 1: only 1 → 2
        price(5, 'Laranite', 1, { buyPrice: 100, sellPrice: 900, supply: 10, demand: 10, containerSizes: [1] }),
        price(5, 'Laranite', 2, { sellPrice: 130, demand: 100, containerSizes: [1] }),
        // the same profit and roi through a larger load at a smaller margin
        price(8, 'Gold', 2, { buyPrice: 20, supply: 50, containerSizes: [1], updatedAt: '2026-03-10T11:00:00Z' }),
        price(8, 'Gold', 3, { sellPrice: 26, demand: 50, containerSizes: [1], updatedAt: '2026-03-10T11:00:00.000Z' }),
        price(9, 'Tin', 3, { buyPrice: 1, supply: 100, containerSizes: [1] }),
        price(9, 'Tin', 1, { sellPrice: 2, demand: 100, containerSizes: [1] }),
        // a terminal the snapshot does not hold
        price(9, 'Tin', 99, { sellPrice: 50, demand: 100, containerSizes: [1] }),
        price(5, 'Laranite', 3, { sellPrice: 101, demand: 5, containerSizes: [1] }),
        // 300 as well, on less capital
        price(11, 'Iron', 3, { buyPrice: 40, supply: 10, containerSizes: [1] }),
        price(11, 'Iron', 2, { sellPrice: 70, demand: 10, containerSizes: [1] }),
      ],
    );
    const ids = (sort: string, criteria: Partial<TradeRouteCriteria> = {}) =>
      findTradeRoutes(snapshot, { ...anyRoute, ...criteria }, sort).map((route) => route.id);
    // Iron, Laranite 1→2 and Gold 2→3 all make 300: Iron's better roi first,
    // then the other two (both 30 %) in their buy rows' order
    expect(ids('profit')).toEqual(['3-2-11', '1-2-5', '2-3-8', '3-1-9', '1-3-5']);
    expect(ids('no such key')).toEqual(ids('profit'));
    expect(ids('roi')).toEqual(['3-1-9', '3-2-11', '1-2-5', '2-3-8', '1-3-5']);
    // Tin and the second Laranite both make 1 per SCU: more profit first
    expect(ids('unit-profit')).toEqual(['1-2-5', '3-2-11', '2-3-8', '3-1-9', '1-3-5']);
    expect(ids('cargo')).toEqual(['3-1-9', '2-3-8', '1-2-5', '3-2-11', '1-3-5']);
    expect(ids('profit', { cargoAccessMode: 'external-dock' })).toEqual([]);
    expect(ids('profit', { originTerminalId: 3 })).toEqual(['3-2-11', '3-1-9']);
    expect(ids('profit', { destinationSystemId: 1, destinationTerminalId: 0, originTerminalId: 1 })).toEqual(['1-2-5', '1-3-5']);
    // equal times: the destination's text
    const gold = findTradeRoutes(snapshot, anyRoute, 'profit').find((route) => route.id === '2-3-8');
    expect(gold?.updatedAt).toBe('2026-03-10T11:00:00.000Z');
  });
});

describe('fall-back distances and travel time', () => {
  const at = (systemId: number, systemName: string, location: string) =>
    terminal(systemId * 10, location, systemId, location, { systemName });
  it.each<[string, MarketTerminal, MarketTerminal, number]>([
    ['Stanton to Pyro', at(1, 'Stanton', 'Port Tressler, microTech'), at(2, 'Pyro', 'Ruin Station'), 64],
    ['Pyro to Stanton', at(2, 'Pyro', 'Ruin Station'), at(1, 'Stanton', 'Port Tressler, microTech'), 64],
    ['Stanton to Nyx', at(1, 'Stanton', 'A'), at(3, 'Nyx', 'B'), 136],
    ['Nyx to Pyro', at(3, 'Nyx', 'A'), at(2, 'Pyro', 'B'), 58],
    // names sort by character code: "Pyro|stanton" is no known pair
    ['an unknown pair', at(2, 'Pyro', 'A'), at(1, 'stanton', 'B'), 90],
    ['the same one-part moon', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'Wala'), 4],
    ['a station and a city on one planet, any case', at(1, 'Stanton', 'Baijini Point, ArcCorp'), at(1, 'Stanton', 'Area18,  arccorp '), 18],
    ['two one-part moons', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'Daymar'), 50],
    ['a one-part location and its own name as a last part', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'Outpost, Wala'), 50],
    ['locations that differ only in case', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'wala'), 50],
  ])('%s', (_case, origin, destination, gm) => {
    expect(estimateRouteDistance(origin, destination)).toBe(gm);
  });

  it.each([
    [20, 173],
    [4, 35],
    [0, 0],
    [-3, 0],
  ])('%s Gm take %s s', (gm, seconds) => {
    expect(travelSeconds(gm)).toBe(seconds);
  });
});
