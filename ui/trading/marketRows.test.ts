// marketRows against a plain reference on seeded markets: filter every row,
// then a stable sort that compares the names themselves. A failure names its case.
import { describe, expect, it } from 'vitest';
import { marketSample } from './marketSample';
import { marketRows, marketSortKeys, type MarketFilters, type MarketListing } from './marketRows';
import { buildTradeMarket, type TradeMarketSnapshot } from './tradeMarketClient';

const collator = new Intl.Collator();

function referenceRows(snapshot: TradeMarketSnapshot, f: MarketFilters): string[] {
  const terminals = new Map(snapshot.terminals.map((terminal) => [terminal.id, terminal]));
  const kept: MarketListing[] = [];
  for (const price of snapshot.prices) {
    const terminal = terminals.get(price.terminalId);
    if (!terminal) continue;
    if (f.query.trim() && !price.commodityName.toLowerCase().includes(f.query.trim().toLowerCase())) continue;
    if (f.system !== '' && terminal.systemId !== Number(f.system)) continue;
    if (f.location !== '' && terminal.location !== f.location) continue;
    if (f.availability === 'buy' && !(price.buyPrice > 0)) continue;
    if (f.availability === 'sell' && !(price.sellPrice > 0)) continue;
    if (f.availability === 'both' && !(price.buyPrice > 0 && price.sellPrice > 0)) continue;
    kept.push({ id: `${price.commodityId}-${price.terminalId}`, price, terminal });
  }
  const factor = f.direction === 'asc' ? 1 : -1;
  const value = ({ price }: MarketListing): number => {
    if (f.sort === 'buy') return price.buyPrice;
    if (f.sort === 'sell') return price.sellPrice;
    if (f.sort === 'supply') return price.supply;
    if (f.sort === 'demand') return price.demand;
    return Number.isNaN(Date.parse(price.updatedAt)) ? 0 : Date.parse(price.updatedAt);
  };
  const byName = (a: MarketListing, b: MarketListing) => collator.compare(a.price.commodityName, b.price.commodityName);
  return kept
    .toSorted((a, b) => {
      if (f.sort === 'commodity') return byName(a, b) * factor || collator.compare(a.terminal.name, b.terminal.name);
      if ((f.sort === 'buy' || f.sort === 'sell') && value(a) > 0 !== value(b) > 0) return value(a) > 0 ? -1 : 1;
      return (value(a) - value(b)) * factor || byName(a, b);
    })
    .map((listing) => listing.id);
}

describe('marketRows', () => {
  // few commodities and terminals, so names, prices and times tie often
  const sample = marketSample({ seed: 3, systems: 3, terminals: 15, commodities: 9, prices: 400 });
  const snapshot = buildTradeMarket(sample.systems, sample.terminals, sample.prices, new Date(0));
  const location = snapshot.terminals[4].location;
  const filterCases: [string, Partial<MarketFilters>][] = [
    ['no filter', {}],
    ['a query', { query: ' Commodity 1' }],
    ['a system and a location', { system: String(snapshot.terminals[4].systemId), location }],
    ['what can be bought', { availability: 'buy' }],
    ['what is bought and sold', { availability: 'both', query: 'commodity' }],
  ];

  it('filters and sorts as the reference does, whichever search came before', () => {
    const base: MarketFilters = { query: '', system: '', location: '', availability: 'all', sort: 'commodity', direction: 'asc' };
    for (const sort of marketSortKeys) {
      for (const direction of ['asc', 'desc'] as const) {
        for (const [name, changed] of filterCases) {
          const filters = { ...base, ...changed, sort, direction };
          const rows = marketRows(snapshot, filters);
          expect(rows.map((row) => row.id), `${name}, by ${sort} ${direction}`).toEqual(referenceRows(snapshot, filters));
        }
      }
    }
  });

  it('hands out the same listing for a row in every search of one snapshot', () => {
    const all = marketRows(snapshot, { query: '', system: '', location: '', availability: 'all', sort: 'buy', direction: 'asc' });
    const some = marketRows(snapshot, { query: 'commodity 2', system: '', location: '', availability: 'all', sort: 'sell', direction: 'desc' });
    expect(some.length).toBeGreaterThan(0);
    for (const listing of some) expect(all).toContain(listing);
  });
});
