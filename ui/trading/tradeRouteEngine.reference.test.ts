// findTradeRoutes against a brute-force reference on thousands of seeded small
// markets: every pair of rows, no grouping, the same formulas in the same order,
// a stable sort of its own. A failure names its seed.
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../test/seededRandom';
import { marketSample } from './marketSample';
import { buildTradeMarket, type CommodityPrice, type MarketTerminal, type TradeMarketSnapshot } from './tradeMarketClient';
import { findTradeRoutes, rankTradeRoutes, type TradeRoute, type TradeRouteCriteria } from './tradeRouteEngine';

const boxSeconds: Record<number, number> = { 1: 4, 2: 6, 4: 10, 8: 16, 16: 32, 24: 45, 32: 60 };

function passes(terminal: MarketTerminal, systemId: number | null, terminalId: number | null, c: TradeRouteCriteria): boolean {
  if (systemId !== null && systemId !== 0 && systemId !== terminal.systemId) return false;
  if (terminalId !== null && terminalId !== 0 && terminalId !== terminal.id) return false;
  if (c.autoloadOnly && !terminal.supportsAutoload) return false;
  if (c.cargoAccessMode === 'external-dock') return terminal.hasDockingPort && terminal.hasLoadingDock;
  return true;
}

function referenceRoutes(snapshot: TradeMarketSnapshot, c: TradeRouteCriteria, sort: string): TradeRoute[] {
  if (c.cargoCapacity <= 0) return [];
  const terminalOf = (id: number) => {
    let found: MarketTerminal | undefined;
    for (const terminal of snapshot.terminals) if (terminal.id === id) found = terminal;
    return found;
  };
  const routes: TradeRoute[] = [];
  for (const buy of snapshot.prices) {
    const origin = terminalOf(buy.terminalId);
    if (!origin || !(buy.buyPrice > 0 && buy.supply > 0)) continue;
    if (!passes(origin, c.originSystemId, c.originTerminalId, c)) continue;
    for (const sell of snapshot.prices) {
      const destination = terminalOf(sell.terminalId);
      if (!destination || !(sell.sellPrice > 0 && sell.demand > 0) || sell.commodityId !== buy.commodityId) continue;
      if (!passes(destination, c.destinationSystemId, c.destinationTerminalId, c)) continue;
      const route = referenceRoute(buy, origin, sell, destination, c);
      if (route) routes.push(route);
    }
  }
  return stableSort(routes, sort);
}

function referenceRoute(
  buy: CommodityPrice,
  origin: MarketTerminal,
  sell: CommodityPrice,
  destination: MarketTerminal,
  c: TradeRouteCriteria,
): TradeRoute | null {
  if (destination.id === origin.id) return null;
  if (sell.sellPrice <= buy.buyPrice) return null;
  const compatible: number[] = [];
  for (const size of buy.containerSizes) if (sell.containerSizes.indexOf(size) >= 0) compatible.push(size);
  if (compatible.length === 0) return null;
  let affordable = Number.POSITIVE_INFINITY;
  if (c.funds !== null) {
    const available = c.autoloadOnly ? c.funds - 500 : c.funds;
    affordable = available <= 0 ? 0 : Math.floor(available / (c.autoloadOnly ? buy.buyPrice + 50 : buy.buyPrice));
  }
  let least = c.cargoCapacity;
  for (const limit of [buy.supply, sell.demand, affordable]) if (limit < least) least = limit;
  const units = Math.floor(least);
  let smallest = compatible[0];
  for (const size of compatible) if (size < smallest) smallest = size;
  const cargoScu = Math.floor(units / smallest) * smallest;
  if (cargoScu === 0) return null;

  const manifest: { size: number; count: number }[] = [];
  let left = cargoScu;
  for (const size of compatible.slice().sort((a, b) => b - a)) {
    const count = Math.floor(left / size);
    if (count <= 0) continue;
    manifest.push({ size, count });
    left = left - count * size;
  }
  let seconds = 60;
  if (c.autoloadOnly) {
    for (const box of manifest) seconds += box.count * (box.size in boxSeconds ? boxSeconds[box.size] : box.size * 4);
  } else {
    let boxes = 0;
    for (const box of manifest) boxes += box.count;
    seconds = 60 + 30 * boxes;
  }
  const fee = c.autoloadOnly ? 500 + 50 * cargoScu : 0;
  const unitProfit = sell.sellPrice - buy.buyPrice;
  const commodityCost = cargoScu * buy.buyPrice;
  const investment = commodityCost + fee;
  const grossProfit = cargoScu * unitProfit;
  const handlingCost = fee + fee;
  const profit = grossProfit - handlingCost;
  if (profit <= 0) return null;
  return {
    id: `${origin.id}-${destination.id}-${buy.commodityId}`,
    commodityId: buy.commodityId,
    commodityName: buy.commodityName,
    origin,
    destination,
    buyPrice: buy.buyPrice,
    sellPrice: sell.sellPrice,
    unitProfit,
    cargoScu,
    availableSupply: buy.supply,
    availableDemand: sell.demand,
    originContainerSizes: buy.containerSizes,
    destinationContainerSizes: sell.containerSizes,
    compatibleContainerSizes: compatible,
    usesAutoload: c.autoloadOnly,
    boxManifest: manifest,
    commodityCost,
    loadingCost: fee,
    unloadingCost: fee,
    handlingCost,
    loadingSeconds: seconds,
    unloadingSeconds: seconds,
    handlingSeconds: seconds * 2,
    investment,
    grossProfit,
    profit,
    roi: investment > 0 ? (profit / investment) * 100 : 0,
    updatedAt: new Date(buy.updatedAt).getTime() < new Date(sell.updatedAt).getTime() ? buy.updatedAt : sell.updatedAt,
  };
}

// Insertion sort: a route moves up only past routes strictly below it.
function stableSort(routes: TradeRoute[], sort: string): TradeRoute[] {
  const keys: Record<string, [keyof TradeRoute, keyof TradeRoute]> = {
    roi: ['roi', 'profit'],
    'unit-profit': ['unitProfit', 'profit'],
    cargo: ['cargoScu', 'profit'],
  };
  const [first, second] = keys[sort] ?? ['profit', 'roi'];
  const above = (a: TradeRoute, b: TradeRoute) =>
    (a[first] as number) > (b[first] as number) ||
    ((a[first] as number) === (b[first] as number) && (a[second] as number) > (b[second] as number));
  const sorted: TradeRoute[] = [];
  for (const route of routes) {
    let at = sorted.length;
    while (at > 0 && above(route, sorted[at - 1])) at -= 1;
    sorted.splice(at, 0, route);
  }
  return sorted;
}

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
  }
  return value;
}

// Values chosen from small pools, so equal prices, ties and edge values are common.
const pools = {
  // 10 → 30 and 20 → 40 make the same profit on different capital
  buy: [0, -3, 0.5, 10, 10, 12.25, 20, 40, 100, 950],
  sell: [0, -1, 10, 12.25, 15, 30, 40, 100.5, 1000, 2000],
  stock: [0, -2, 0.5, 3, 7.5, 10, 48, 1000],
  sizes: [[], [1], [2], [4, 8], [2, 4, 8], [1, 2, 4], [24, 32], [3, 5], [1.5, 3], [32, 24, 4], [2, 2, 4]],
  times: ['2026-03-10T10:00:00Z', '2026-03-10T10:00:00.000Z', '2026-03-10T11:00:00.000Z', 'not a time'],
  capacity: [-5, 0, 0.5, 1, 7, 46, 46, 96.5, 96.5, 5000, 5000],
  funds: [null, null, -5, 0, 400, 500, 550, 1000, 10_500, 250_000, 12.5],
  sorts: ['profit', 'roi', 'unit-profit', 'cargo', 'no such key', ''],
};

function seededMarket(seed: number): { snapshot: TradeMarketSnapshot; criteria: TradeRouteCriteria; sort: string } {
  const sample = marketSample({ seed, systems: 4, terminals: 12, commodities: 4, prices: 40 });
  const built = buildTradeMarket(sample.systems, sample.terminals, sample.prices, new Date(0));
  const random = seededRandom(seed * 7919);
  const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)];
  const maybe = <T,>(chance: number, value: () => T, otherwise: T): T => (random() < chance ? value() : otherwise);
  const prices: CommodityPrice[] = [];
  for (const row of built.prices) {
    const changed: CommodityPrice = {
      ...row,
      terminalId: maybe(0.08, () => 5, row.terminalId),
      buyPrice: maybe(0.6, () => pick(pools.buy), row.buyPrice),
      sellPrice: maybe(0.6, () => pick(pools.sell), row.sellPrice),
      supply: maybe(0.6, () => pick(pools.stock), row.supply),
      demand: maybe(0.6, () => pick(pools.stock), row.demand),
      containerSizes: maybe(0.6, () => [...pick(pools.sizes)], row.containerSizes),
      updatedAt: maybe(0.7, () => pick(pools.times), row.updatedAt),
    };
    prices.push(changed);
    if (random() < 0.1) prices.push({ ...changed, containerSizes: [...changed.containerSizes] });
  }
  const systemIds = built.systems.map((system) => system.id);
  const terminalIds = built.terminals.map((terminal) => terminal.id);
  const criteria: TradeRouteCriteria = {
    cargoCapacity: pick(pools.capacity),
    funds: pick(pools.funds),
    originSystemId: maybe(0.4, () => pick([0, 999, ...systemIds]), null),
    destinationSystemId: maybe(0.4, () => pick([0, 999, ...systemIds]), null),
    originTerminalId: maybe(0.15, () => pick([0, 99_999, ...terminalIds]), null),
    destinationTerminalId: maybe(0.15, () => pick([0, 99_999, ...terminalIds]), null),
    autoloadOnly: random() < 0.3,
    cargoAccessMode: random() < 0.2 ? 'external-dock' : 'standard',
  };
  return { snapshot: deepFreeze({ ...built, prices }), criteria: deepFreeze(criteria), sort: pick(pools.sorts) };
}

describe('findTradeRoutes against the brute-force reference', () => {
  it('gives the same routes in the same order on 3,000 seeded markets', () => {
    let withRoutes = 0;
    let withTies = 0;
    for (let seed = 1; seed <= 3000; seed++) {
      const { snapshot, criteria, sort } = seededMarket(seed);
      const expected = referenceRoutes(snapshot, criteria, sort);
      let actual: TradeRoute[] = [];
      expect(() => (actual = findTradeRoutes(snapshot, criteria, sort)), `seed ${seed}`).not.toThrow();
      expect(actual, `seed ${seed}`).toStrictEqual(expected);
      if (expected.length > 0) withRoutes += 1;
      if (expected.some((route, i) => i > 0 && route.profit === expected[i - 1].profit)) withTies += 1;
    }
    // the markets do reach the interesting cases
    expect(withRoutes).toBeGreaterThan(500);
    expect(withTies).toBeGreaterThan(50);
  });

  it('pages the same list: a head of any length, and a longer head keeps the routes already built', () => {
    let paged = 0;
    for (let seed = 1; seed <= 3000; seed++) {
      const { snapshot, criteria, sort } = seededMarket(seed);
      const expected = referenceRoutes(snapshot, criteria, sort);
      // the first pass keeps `kept` routes; a longer page searches again
      const kept = [0, 1, 3, 40][seed % 4];
      const ranked = rankTradeRoutes(snapshot, criteria, sort, kept);
      expect(ranked.count, `seed ${seed}`).toBe(expected.length);
      const random = seededRandom(seed);
      const short = Math.floor(random() * (expected.length + 1));
      const longer = short + 1 + Math.floor(random() * 3);
      const head = ranked.first(short);
      expect(head, `seed ${seed}`).toStrictEqual(expected.slice(0, short));
      const extended = ranked.first(longer);
      expect(extended, `seed ${seed}`).toStrictEqual(expected.slice(0, longer));
      head.forEach((route, i) => expect(extended[i], `seed ${seed}`).toBe(route));
      if (short > 0 && short < expected.length) paged += 1;
    }
    expect(paged).toBeGreaterThan(300);
  });

  it('answers each search over one snapshot as if it were the first', () => {
    // what a user changes between two searches of the same market
    const changes: ((c: TradeRouteCriteria) => TradeRouteCriteria)[] = [
      (c) => ({ ...c, autoloadOnly: !c.autoloadOnly }),
      (c) => ({ ...c, funds: c.funds === null ? 1000 : null }),
      (c) => ({ ...c, cargoCapacity: c.cargoCapacity * 2 + 1 }),
      (c) => ({ ...c, originSystemId: null, destinationSystemId: null, originTerminalId: null, destinationTerminalId: null }),
      (c) => ({ ...c, cargoAccessMode: c.cargoAccessMode === 'standard' ? 'external-dock' : 'standard' }),
    ];
    for (let seed = 1; seed <= 600; seed++) {
      const { snapshot, criteria: first, sort } = seededMarket(seed);
      let criteria = first;
      for (const [i, change] of changes.entries()) {
        const ranked = rankTradeRoutes(snapshot, criteria, sort, 3);
        const expected = referenceRoutes(snapshot, criteria, sort);
        expect(ranked.first(5), `seed ${seed}, change ${i}`).toStrictEqual(expected.slice(0, 5));
        expect(findTradeRoutes(snapshot, criteria, sort), `seed ${seed}, change ${i}`).toStrictEqual(expected);
        criteria = change(criteria);
      }
    }
  });
});
