// Filtering, sorting and the select options of the shown player listings.
import type { PlayerListing } from './playerMarketplaceClient';

export const playerMarketSorts = ['newest', 'price-low', 'price-high'] as const;
export type PlayerMarketSort = (typeof playerMarketSorts)[number];

export interface PlayerListingFilters {
  // the typed search, as typed
  query: string;
  transaction: string;
  system: string;
  location: string;
  currency: string;
  sort: PlayerMarketSort;
  // the view's clock: listings that expired by then are gone
  now: number;
}

const collator = new Intl.Collator();

function byPrice(direction: 1 | -1) {
  return (a: PlayerListing, b: PlayerListing): number => {
    const currency = collator.compare(a.currency, b.currency);
    if (currency !== 0) return currency;
    if (a.price === null || b.price === null) return (a.price === null ? 1 : 0) - (b.price === null ? 1 : 0);
    return (a.price - b.price) * direction;
  };
}

const comparators: Readonly<Record<PlayerMarketSort, (a: PlayerListing, b: PlayerListing) => number>> = {
  newest: (a, b) => b.added - a.added,
  'price-low': byPrice(1),
  'price-high': byPrice(-1),
};

export function matchingListings(listings: readonly PlayerListing[], filters: PlayerListingFilters): PlayerListing[] {
  const query = filters.query.trim().toLowerCase();
  const matches = (filter: string, value: string) => filter === '' || filter === value;
  return listings
    .filter(
      (listing) =>
        (listing.expires === 0 || listing.expires > filters.now) &&
        matches(filters.transaction, listing.transaction) &&
        matches(filters.system, listing.system) &&
        matches(filters.location, listing.location) &&
        matches(filters.currency, listing.currency) &&
        `${listing.title} ${listing.description} ${listing.seller}`.toLowerCase().includes(query),
    )
    .sort(comparators[filters.sort]);
}

// "sell", "buy", then every listing's transaction and the selection, each once in first-seen order.
export function transactionOptions(listings: readonly PlayerListing[], selected: string): string[] {
  const values = ['sell', 'buy', ...listings.map((listing) => listing.transaction)];
  if (selected) values.push(selected);
  return [...new Set(values)];
}

// The distinct values of one field and the selection, in character-code order.
export function valueOptions(
  listings: readonly PlayerListing[],
  field: 'system' | 'location' | 'currency',
  selected: string,
): string[] {
  const values = new Set(listings.map((listing) => listing[field]));
  if (selected) values.add(selected);
  return [...values].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}
