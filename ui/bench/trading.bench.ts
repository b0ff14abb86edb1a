// The trade market at the size of the real price list (20,000 reports): the
// build, the stored snapshot's parse, the Market view's rows per sort key, the
// stored size, and the trade routes of a realistic market per criteria shape
// (20 runs each, with the pairs checked and the routes found): the view's page
// of them and the whole list. Run by hand: `npm run bench` in ui/; prints one JSON object
// of its own figures (ms, median and 95th percentile) at the end.
import { bench, describe } from 'vitest';
import { marketSample } from '../trading/marketSample';
import { marketRows, marketSortKeys, startingDirection, type MarketFilters } from '../trading/marketRows';
import { parseStoredTradeMarket } from '../trading/storedTradeMarket';
import { buildTradeMarket, type TradeMarketSnapshot } from '../trading/tradeMarketClient';
import { terminalMatchesFilter, type TradeRouteCriteria } from '../trading/tradeRouteRules';
import { findTradeRoutes, rankTradeRoutes } from '../trading/tradeRouteSearch';
import { anyRoute } from '../trading/testMarket';
import { benchFigures } from './figures';

const priceCount = 20_000;
const sample = marketSample({ seed: 7, prices: priceCount });
const snapshot = buildTradeMarket(sample.systems, sample.terminals, sample.prices);
const stored = JSON.stringify(snapshot);

// About 300 terminals in 3 live systems (the sample hides its last system and
// 3 % of terminals), 200 commodities and 20,000 kept reports.
const routeSample = marketSample({ seed: 11, systems: 4, terminals: 410, commodities: 200, prices: 27_500, realistic: true });
const routeMarket = buildTradeMarket(routeSample.systems, routeSample.terminals, routeSample.prices);

// The buy and sell rows that the search pairs, counted the plain way.
function pairsChecked(market: TradeMarketSnapshot, c: TradeRouteCriteria): number {
  const terminals = new Map(market.terminals.map((t) => [t.id, t]));
  const buys = new Map<number, number>();
  const sells = new Map<number, number>();
  for (const row of market.prices) {
    const terminal = terminals.get(row.terminalId);
    if (!terminal) continue;
    const side = (systemId: number | null, terminalId: number | null) =>
      terminalMatchesFilter(terminal, systemId, terminalId, c.autoloadOnly, c.cargoAccessMode);
    if (row.buyPrice > 0 && row.supply > 0 && side(c.originSystemId, c.originTerminalId)) {
      buys.set(row.commodityId, (buys.get(row.commodityId) ?? 0) + 1);
    }
    if (row.sellPrice > 0 && row.demand > 0 && side(c.destinationSystemId, c.destinationTerminalId)) {
      sells.set(row.commodityId, (sells.get(row.commodityId) ?? 0) + 1);
    }
  }
  let pairs = 0;
  for (const [commodity, count] of buys) pairs += count * (sells.get(commodity) ?? 0);
  return pairs;
}

const anywhere: TradeRouteCriteria = { ...anyRoute, cargoCapacity: 576 };
const routeShapes: [name: string, criteria: TradeRouteCriteria, sort: string][] = [
  ['routes: no limits, manual, by profit', anywhere, 'profit'],
  ['routes: no limits, manual, by roi', anywhere, 'roi'],
  ['routes: no limits, manual, by unit-profit', anywhere, 'unit-profit'],
  ['routes: no limits, manual, by cargo', anywhere, 'cargo'],
  ['routes: automated, 250,000 aUEC', { ...anywhere, autoloadOnly: true, funds: 250_000 }, 'profit'],
  ['routes: external dock', { ...anywhere, cargoCapacity: 4608, cargoAccessMode: 'external-dock' }, 'profit'],
];

const { timed } = benchFigures({
  prices: priceCount,
  keptPrices: snapshot.prices.length,
  terminals: snapshot.terminals.length,
  storedChars: stored.length,
  storedBytes: new TextEncoder().encode(stored).length,
  routeMarket: {
    prices: routeMarket.prices.length,
    terminals: routeMarket.terminals.length,
    systems: routeMarket.systems.length,
    commodities: new Set(routeMarket.prices.map((p) => p.commodityId)).size,
  },
  routeCounts: Object.fromEntries(
    routeShapes.map(([name, criteria, sort]) => [
      name,
      { pairsChecked: pairsChecked(routeMarket, criteria), routes: findTradeRoutes(routeMarket, criteria, sort).length },
    ]),
  ),
});

const filters: MarketFilters = { query: '', system: '', location: '', availability: 'all', sort: 'commodity', direction: 'asc' };

describe(`trade market of ${priceCount.toLocaleString('en')} price reports`, () => {
  bench('build', timed('build', () => buildTradeMarket(sample.systems, sample.terminals, sample.prices)));
  bench('stored-snapshot parse', timed('parse', () => parseStoredTradeMarket(JSON.parse(stored))));
  for (const sort of marketSortKeys) {
    const direction = startingDirection[sort];
    bench(`rows by ${sort} ${direction}`, timed(`rows:${sort}`, () => marketRows(snapshot, { ...filters, sort, direction })));
  }
  bench('rows: query and system', timed('rows:filtered', () => marketRows(snapshot, { ...filters, query: 'commodity 1', system: '1' })));
});

const routeRuns = { time: 0, iterations: 20, warmupIterations: 2 };

// What the Trade Routes view computes: the ranking, its count and the first 40 cards.
describe(`the view's page of trade routes over ${routeMarket.prices.length.toLocaleString('en')} price reports`, () => {
  for (const [name, criteria, sort] of routeShapes) {
    const page = `page of ${name}`;
    bench(page, timed(page, () => rankTradeRoutes(routeMarket, criteria, sort).first(40)), routeRuns);
  }
});

// Every route as a record: a wide search is bound by building hundreds of
// thousands of objects.
describe(`every trade route over ${routeMarket.prices.length.toLocaleString('en')} price reports`, () => {
  for (const [name, criteria, sort] of routeShapes) {
    bench(name, timed(name, () => findTradeRoutes(routeMarket, criteria, sort)), routeRuns);
  }
});
