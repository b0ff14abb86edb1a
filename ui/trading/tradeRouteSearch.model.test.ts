// The packed route search against the plain one on a thousand seeded small
// markets, where equal prices, ties and edge values are common, and on markets
// of many box-size lists. A failure names its seed.
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../test/seededRandom';
import { marketSample } from './marketSample';
import { anyRoute, testPrice, testTerminal } from './testMarket';
import { buildTradeMarket, type CommodityPrice, type TradeMarketSnapshot } from './tradeMarketClient';
import { plainTradeRoutes as referenceRoutes } from './tradeRoutePlainSearch';
import type { TradeRoute, TradeRouteCriteria } from './tradeRouteRules';
import { findTradeRoutes, rankTradeRoutes } from './tradeRouteSearch';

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

// The seeds the tests run, bounded so that a slow, busy machine finishes well
// in time. Each known wrong change to the packed search (tie order, heap,
// floor, pairing, record reuse, paging) fails one of these tests within the
// first 34 seeds, and the latest any test here first fails on one is seed 189:
// 1,000 leave a margin of five. A floor that drops ties, which the seeds first
// meet at 1,328, has a case of its own beside the search's other cases.
const seeds = 1000;
const changedSeeds = 600;

interface SeededCase {
  snapshot: TradeMarketSnapshot;
  criteria: TradeRouteCriteria;
  sort: string;
  expected: TradeRoute[];
}

// Each seed's market and plain answer, made once for all the tests below.
const cases = new Map<number, SeededCase>();
function seededCase(seed: number): SeededCase {
  let found = cases.get(seed);
  if (!found) {
    const { snapshot, criteria, sort } = seededMarket(seed);
    found = { snapshot, criteria, sort, expected: referenceRoutes(snapshot, criteria, sort) };
    cases.set(seed, found);
  }
  return found;
}

describe('the packed search against the plain one', () => {
  it(`gives the same routes in the same order on ${seeds.toLocaleString('en')} seeded markets`, () => {
    let withRoutes = 0;
    let withTies = 0;
    for (let seed = 1; seed <= seeds; seed++) {
      const { snapshot, criteria, sort, expected } = seededCase(seed);
      let actual: TradeRoute[] = [];
      expect(() => (actual = findTradeRoutes(snapshot, criteria, sort)), `seed ${seed}`).not.toThrow();
      expect(actual, `seed ${seed}`).toStrictEqual(expected);
      if (expected.length > 0) withRoutes += 1;
      if (expected.some((route, i) => i > 0 && route.profit === expected[i - 1].profit)) withTies += 1;
    }
    // the markets do reach the interesting cases: a sixth of them has routes
    expect(withRoutes).toBeGreaterThan(seeds / 6);
    expect(withTies).toBeGreaterThan(50);
  });

  it('pages the same list: a head of any length, and a longer head keeps the routes already built', () => {
    let paged = 0;
    for (let seed = 1; seed <= seeds; seed++) {
      const { snapshot, criteria, sort, expected } = seededCase(seed);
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
    // a tenth of them asks for a page that splits the list
    expect(paged).toBeGreaterThan(seeds / 10);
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
    for (let seed = 1; seed <= changedSeeds; seed++) {
      const { snapshot, criteria: first, sort } = seededCase(seed);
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

  // Each row's list its own subset of the sizes a market knows, one size more
  // past those: lists are numbered, tabled in pairs and bounded by count.
  it.each([64, 65])('agrees on a market of %s distinct box-size lists', (lists) => {
    const known = [1, 2, 4, 8, 16, 24, 32];
    const list = (k: number) => [...known.filter((_, bit) => (k + 1) & (1 << bit)), ...(k >= 127 ? [100 + k] : [])];
    const random = seededRandom(lists);
    const terminals = [1, 2, 3, 4, 5, 6].map((id) => testTerminal(id, `T${id}`, 1, `L${id}`));
    const prices = Array.from({ length: 2 * lists }, (_, i) =>
      testPrice(i % 3, `C${i % 3}`, 1 + (i % 6), {
        buyPrice: 10 + Math.floor(random() * 50),
        sellPrice: 10 + Math.floor(random() * 80),
        supply: 1 + Math.floor(random() * 200),
        demand: 1 + Math.floor(random() * 200),
        containerSizes: list(i % lists),
      }),
    );
    const snapshot = deepFreeze({ fetchedAt: '2026-03-10T12:00:00.000Z', systems: [], terminals, prices });
    const criteria = { ...anyRoute, cargoCapacity: 5000 };
    for (const sort of ['profit', 'cargo']) {
      const expected = referenceRoutes(snapshot, criteria, sort);
      expect(expected.length).toBeGreaterThan(100);
      expect(findTradeRoutes(snapshot, criteria, sort)).toStrictEqual(expected);
      expect(rankTradeRoutes(snapshot, criteria, sort, 3).first(5)).toStrictEqual(expected.slice(0, 5));
    }
  });
});
