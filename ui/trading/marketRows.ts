// The Market view's rows: the snapshot's price reports joined to their
// terminals, filtered and sorted. Module state: what is worked out for the last
// snapshot (its listings and sort orders) and the last terminal list (location
// choices) is kept for the next call; the results depend on the arguments alone.
import { keepLast } from '../frame/keepLast';
import type { CommodityPrice, MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';

export const marketAvailabilities = ['all', 'buy', 'sell', 'both'] as const;
export type MarketAvailability = (typeof marketAvailabilities)[number];

export const marketSortKeys = ['commodity', 'buy', 'sell', 'supply', 'demand', 'updated'] as const;
export type MarketSortKey = (typeof marketSortKeys)[number];
export type SortDirection = 'asc' | 'desc';

export interface MarketListing {
  // "<commodityId>-<terminalId>"
  id: string;
  price: CommodityPrice;
  terminal: MarketTerminal;
}

export interface MarketFilters {
  query: string;
  // a system id as text; "" for all systems
  system: string;
  // "" for all locations
  location: string;
  availability: MarketAvailability;
  sort: MarketSortKey;
  direction: SortDirection;
}

// The direction a column sorts in when it is first chosen.
export const startingDirection: Readonly<Record<MarketSortKey, SortDirection>> = {
  commodity: 'asc',
  buy: 'asc',
  sell: 'desc',
  supply: 'desc',
  demand: 'desc',
  updated: 'desc',
};

const collator = new Intl.Collator();

// The location choices of the last terminal list by system: the view opens
// again on the same list.
const locationsOf = keepLast((_terminals: readonly MarketTerminal[]) => new Map<string, readonly string[]>());

// The distinct location texts of the system's terminals (all terminals when
// no system is chosen), in locale order.
export function locationOptions(terminals: readonly MarketTerminal[], system: string): readonly string[] {
  const bySystem = locationsOf(terminals);
  let options = bySystem.get(system);
  if (!options) {
    const systemId = Number(system);
    const chosen = system === '' ? terminals : terminals.filter((terminal) => terminal.systemId === systemId);
    options = Object.freeze([...new Set(chosen.map((terminal) => terminal.location))].sort(collator.compare));
    bySystem.set(system, options);
  }
  return options;
}

export function distinctCommodityCount(prices: readonly { commodityId: number }[]): number {
  return new Set(prices.map((price) => price.commodityId)).size;
}

function isAvailable(price: CommodityPrice, availability: MarketAvailability): boolean {
  switch (availability) {
    case 'buy':
      return price.buyPrice > 0;
    case 'sell':
      return price.sellPrice > 0;
    case 'both':
      return price.buyPrice > 0 && price.sellPrice > 0;
    default:
      return true;
  }
}

interface SortRow {
  place: number;
  // the sort's number: a price, a quantity or a time
  value: number;
  // places of the commodity and terminal names in locale order
  commodity: number;
  terminal: number;
}

type Compare = (a: SortRow, b: SortRow) => number;

const byCommodity = (a: SortRow, b: SortRow) => a.commodity - b.commodity;

// Each name's place in locale order (names that compare equal share one):
// comparing places is far cheaper than comparing the texts row by row.
function localeRanks(names: Iterable<string>): Map<string, number> {
  const sorted = [...new Set(names)].sort(collator.compare);
  const ranks = new Map<string, number>();
  let rank = 0;
  sorted.forEach((name, i) => {
    if (i > 0 && collator.compare(sorted[i - 1], name) !== 0) rank += 1;
    ranks.set(name, rank);
  });
  return ranks;
}

// Prices of 0 or less come last in both directions.
function pricesFirst(factor: number): Compare {
  return (a, b) => {
    const aHas = a.value > 0;
    const bHas = b.value > 0;
    if (aHas !== bHas) return aHas ? -1 : 1;
    return (a.value - b.value) * factor || byCommodity(a, b);
  };
}

function compareFor(sort: MarketSortKey, factor: number): Compare {
  if (sort === 'commodity') return (a, b) => byCommodity(a, b) * factor || a.terminal - b.terminal;
  if (sort === 'buy' || sort === 'sell') return pricesFirst(factor);
  return (a, b) => (a.value - b.value) * factor || byCommodity(a, b);
}

function sortValue(sort: MarketSortKey, price: CommodityPrice): number {
  switch (sort) {
    case 'buy':
      return price.buyPrice;
    case 'sell':
      return price.sellPrice;
    case 'supply':
      return price.supply;
    case 'demand':
      return price.demand;
    case 'updated': {
      const time = Date.parse(price.updatedAt);
      return Number.isNaN(time) ? 0 : time;
    }
    default:
      return 0;
  }
}

// The listings of a snapshot's rows with a known terminal, made once: every
// search over the snapshot hands out the same listing for a row, so a shown
// row that stays is not drawn again. Each sort's order is made once too: the
// sort is stable, so the rows that pass a filter, taken in that order, are
// those rows sorted.
interface SnapshotListings {
  listings: readonly MarketListing[];
  // lower-case commodity names, by listing
  names: readonly string[];
  // places in `listings` by sort key and direction
  orders: Map<string, Int32Array>;
}

// The view shows one snapshot at a time: the last one's listings are kept.
const listingsOf = keepLast(listSnapshot);

function listSnapshot(snapshot: TradeMarketSnapshot): SnapshotListings {
  const terminals = new Map(snapshot.terminals.map((terminal) => [terminal.id, terminal]));
  const listings: MarketListing[] = [];
  for (const price of snapshot.prices) {
    const terminal = terminals.get(price.terminalId);
    if (terminal) listings.push({ id: `${price.commodityId}-${price.terminalId}`, price, terminal });
  }
  return { listings, names: listings.map((listing) => listing.price.commodityName.toLowerCase()), orders: new Map() };
}

function orderOf(made: SnapshotListings, sort: MarketSortKey, direction: SortDirection): Int32Array {
  const key = `${sort} ${direction}`;
  let order = made.orders.get(key);
  if (order) return order;
  // ranks over the whole snapshot keep the order of any subset of names
  const commodityRanks = localeRanks(made.listings.map((listing) => listing.price.commodityName));
  const terminalRanks = localeRanks(made.listings.map((listing) => listing.terminal.name));
  const rows = made.listings.map((listing, place) => ({
    place,
    value: sortValue(sort, listing.price),
    commodity: commodityRanks.get(listing.price.commodityName) ?? 0,
    terminal: terminalRanks.get(listing.terminal.name) ?? 0,
  }));
  rows.sort(compareFor(sort, direction === 'asc' ? 1 : -1));
  order = Int32Array.from(rows, (row) => row.place);
  made.orders.set(key, order);
  return order;
}

// The price rows of the snapshot's terminals that pass the filters, sorted.
export function marketRows(snapshot: TradeMarketSnapshot, filters: MarketFilters): MarketListing[] {
  const made = listingsOf(snapshot);
  const { listings, names } = made;
  const query = filters.query.trim().toLowerCase();
  const systemId = Number(filters.system);
  const rows: MarketListing[] = [];
  for (const place of orderOf(made, filters.sort, filters.direction)) {
    const listing = listings[place];
    if (query && !names[place].includes(query)) continue;
    if (filters.system !== '' && listing.terminal.systemId !== systemId) continue;
    if (filters.location !== '' && listing.terminal.location !== filters.location) continue;
    if (!isAvailable(listing.price, filters.availability)) continue;
    rows.push(listing);
  }
  return rows;
}
