// The trade market at the size of the real price list (20,000 reports): the
// build, the stored snapshot's parse, the Market view's rows per sort key and
// the stored size. Run by hand: `npm run bench` in ui/; prints one JSON object
// of its own figures (ms, median and 95th percentile) at the end.
import { bench, describe } from 'vitest';
import { marketSample } from '../trading/marketSample';
import { marketRows, marketSortKeys, startingDirection, type MarketFilters } from '../trading/marketRows';
import { buildTradeMarket, parseStoredTradeMarket } from '../trading/tradeMarketClient';
import { benchFigures } from './figures';

const priceCount = 20_000;
const sample = marketSample({ seed: 7, prices: priceCount });
const snapshot = buildTradeMarket(sample.systems, sample.terminals, sample.prices);
const stored = JSON.stringify(snapshot);

const { timed } = benchFigures({
  prices: priceCount,
  keptPrices: snapshot.prices.length,
  terminals: snapshot.terminals.length,
  storedChars: stored.length,
  storedBytes: new TextEncoder().encode(stored).length,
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
