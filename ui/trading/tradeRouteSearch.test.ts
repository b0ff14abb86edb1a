import { describe, expect, it } from 'vitest';
import { anyRoute, testPrice as price, testTerminal as terminal } from './testMarket';
import type { CommodityPrice, MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';
import type { TradeRouteCriteria } from './tradeRouteRules';
import { plainTradeRoutes } from './tradeRoutePlainSearch';
import { findTradeRoutes, rankTradeRoutes } from './tradeRouteSearch';

const dockAndPort = { hasDockingPort: true, hasLoadingDock: true };

function market(terminals: MarketTerminal[], prices: CommodityPrice[]): TradeMarketSnapshot {
  return { fetchedAt: '2026-03-10T12:00:00.000Z', systems: [], terminals, prices };
}

// The plain search is the model the packed one is tested against: both meet
// the same cases.
describe.each([
  ['packed', findTradeRoutes],
  ['plain', plainTradeRoutes],
])('finding routes, %s', (_search, search) => {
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
    const [route, ...others] = search(snapshot, { ...anyRoute, funds: 10_500, autoloadOnly: true }, 'profit');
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

    const manual = search(snapshot, anyRoute, 'profit')[0];
    expect(manual).toMatchObject({ cargoScu: 10, loadingSeconds: 150, handlingSeconds: 300, handlingCost: 0, investment: 9500 });
    expect(search(snapshot, { ...anyRoute, funds: 400, autoloadOnly: true }, 'profit')).toEqual([]);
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
    const routes = search(snapshot, { ...anyRoute, ...criteria }, 'profit');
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
      search(snapshot, { ...anyRoute, ...criteria }, sort).map((route) => route.id);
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
    const gold = search(snapshot, anyRoute, 'profit').find((route) => route.id === '2-3-8');
    expect(gold?.updatedAt).toBe('2026-03-10T11:00:00.000Z');
  });
});

describe('a page of the best routes', () => {
  it('keeps a route that ties the kept one on profit and beats it on roi', () => {
    const snapshot = market(
      [terminal(1, 'One', 1, 'A'), terminal(2, 'Two', 1, 'B'), terminal(3, 'Three', 1, 'C')],
      [
        // 300 aUEC on 1,000, found first
        price(5, 'Laranite', 1, { buyPrice: 100, supply: 10, containerSizes: [1] }),
        price(5, 'Laranite', 2, { sellPrice: 130, demand: 10, containerSizes: [1] }),
        // 300 aUEC on 400
        price(11, 'Iron', 3, { buyPrice: 40, supply: 10, containerSizes: [1] }),
        price(11, 'Iron', 2, { sellPrice: 70, demand: 10, containerSizes: [1] }),
      ],
    );
    const ranked = rankTradeRoutes(snapshot, anyRoute, 'profit', 1);
    expect(ranked.count).toBe(2);
    expect(ranked.first(1).map((route) => route.id)).toEqual(['3-2-11']);
  });
});
