import { describe, expect, it } from 'vitest';
import { matchingListings, type PlayerListingFilters } from './playerListings';
import type { PlayerListing } from './playerMarketplaceClient';

const now = Date.parse('2026-03-10T12:00:00.000Z');

function listing(id: string, currency: string, price: number | null, more: Partial<PlayerListing> = {}): PlayerListing {
  return {
    id,
    provider: 'uex',
    title: `Title ${id}`,
    description: '',
    transaction: 'sell',
    seller: 'Test_Trader',
    location: 'Area18',
    system: 'Stanton',
    price,
    currency,
    unit: '',
    stock: null,
    availability: 'Unspecified',
    origin: 'Unspecified',
    added: 0,
    expires: 0,
    photos: [],
    url: '',
    ...more,
  };
}

const listings = [
  listing('a', 'aUEC', 300, { added: 5, title: 'Quantanium ore', transaction: 'buy' }),
  listing('b', 'USD', 20, { added: 9, description: 'Comes with ORE sample' }),
  listing('c', 'aUEC', null, { added: 7, system: 'Pyro' }),
  listing('d', 'aUEC', 100, { added: 1, expires: now + 1, seller: 'Ore_Hauler' }),
  listing('e', 'Unspecified', 50, { added: 3, location: 'Lorville' }),
  listing('f', 'USD', null, { added: 8, expires: now }),
  listing('g', 'aUEC', 100, { added: 2, currency: 'aUEC' }),
];

const filters: PlayerListingFilters = { query: '', transaction: '', system: '', location: '', currency: '', sort: 'newest', now };

describe('matching player listings', () => {
  it.each<[string, Partial<PlayerListingFilters>, string]>([
    // f expired at the clock's time exactly
    ['newest first', {}, 'b c a e g d'],
    // locale order of currencies: aUEC, Unspecified, USD (character codes would put aUEC last)
    ['price low to high: by currency, no price last in each, ties in order', { sort: 'price-low' }, 'd g a c e b'],
    ['price high to low: no price still last', { sort: 'price-high' }, 'a d g c e b'],
    ['the typed text over title, description and seller, trimmed, any case', { query: '  ORE ' }, 'b a d'],
    ['transaction exactly', { transaction: 'buy' }, 'a'],
    ['system, location and currency exactly', { system: 'Stanton', location: 'Area18', currency: 'aUEC' }, 'a g d'],
    ['a currency that differs in case only', { currency: 'auec' }, ''],
    ['an earlier clock keeps f', { now: now - 1 }, 'b f c a e g d'],
  ])('%s', (_case, changed, ids) => {
    expect(matchingListings(listings, { ...filters, ...changed }).map((listing) => listing.id).join(' ')).toBe(ids);
  });
});
