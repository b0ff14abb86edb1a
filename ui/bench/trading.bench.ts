// The trade market at the size of the real price list (20,000 reports): the
// build, the stored snapshot's parse, the Market view's rows per sort key and
// the stored size. Run by hand: `npm run bench` in ui/; prints one JSON object
// of its own figures (ms, median and 95th percentile) at the end.
import { afterAll, bench, describe } from 'vitest';
import { marketSample } from '../trading/marketSample';
import { marketRows, marketSortKeys, startingDirection, type MarketFilters } from '../trading/marketRows';
import { buildTradeMarket, parseStoredTradeMarket } from '../trading/tradeMarketClient';

const priceCount = 20_000;
const sample = marketSample({ seed: 7, prices: priceCount });
const snapshot = buildTradeMarket(sample.systems, sample.terminals, sample.prices);
const stored = JSON.stringify(snapshot);

const samples = new Map<string, number[]>();
function timed(name: string, run: () => unknown): () => void {
  const list: number[] = [];
  samples.set(name, list);
  return () => {
    const started = performance.now();
    run();
    list.push(performance.now() - started);
  };
}

function quantile(sorted: readonly number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

afterAll(() => {
  const figures: Record<string, unknown> = {
    prices: priceCount,
    keptPrices: snapshot.prices.length,
    terminals: snapshot.terminals.length,
    storedChars: stored.length,
    storedBytes: new TextEncoder().encode(stored).length,
  };
  for (const [name, list] of samples) {
    const sorted = [...list].sort((a, b) => a - b);
    figures[name] = {
      runs: sorted.length,
      medianMs: Number(quantile(sorted, 0.5)?.toFixed(2)),
      p95Ms: Number(quantile(sorted, 0.95)?.toFixed(2)),
    };
  }
  console.log(JSON.stringify(figures));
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
