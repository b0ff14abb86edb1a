// Player buy, sell and trade offers from the trade-data API's marketplace,
// read into `PlayerListing` records. The client keeps no state: the view runs
// every source's load and keeps the cache.
import { readMarkup } from '../frame/inertMarkup';
import { readNumber, readRecords, readText, readUexData, type OutsideRecord } from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { serviceHost, servicePictureHosts, serviceUrl } from '../frame/services';

export interface PlayerListing {
  id: string;
  provider: 'uex';
  title: string;
  description: string;
  transaction: string;
  seller: string;
  location: string;
  system: string;
  price: number | null;
  currency: string;
  unit: string;
  stock: number | null;
  availability: string;
  origin: string;
  // ms since the epoch, 0 when unknown
  added: number;
  expires: number;
  photos: string[];
  url: string;
}

export interface PlayerMarketplaceSource {
  id: string;
  name: string;
  url: string;
  load(player: string, signal: AbortSignal, search?: string): Promise<PlayerListing[]>;
}

export const invalidListingResponse = 'UEX returned an invalid listing response.';
export const tooManyItemTypes = 'Search matches more than 10 item types. Enter a more specific item name.';
const maxItemTypes = 10;
const maxPhotos = 6;

// The envelope's `data` of one trade-data request (path under the API's base).
export async function fetchUexListings(path: string, signal: AbortSignal): Promise<unknown[]> {
  const response = await fetchRemote(serviceUrl('tradeDataApi', path), '/api/uex' + path, signal);
  if (!response.ok) throw new Error(`UEX request failed (${response.status}).`);
  let answer: unknown;
  try {
    answer = await response.json();
  } catch (failure) {
    // an abort while the body arrives stays the abort
    if (signal.aborted) throw failure;
    throw new Error(invalidListingResponse);
  }
  const data = readUexData(answer, invalidListingResponse);
  if (!Array.isArray(data)) throw new Error(invalidListingResponse);
  return data;
}

// "/marketplace_listings/?" and the query keys in their fixed order, each only when used.
export function listingsPath(player: string, item?: { id: number; operation: 'sell' | 'buy' }): string {
  const query = new URLSearchParams();
  if (player.trim()) query.set('username', player.trim());
  if (item) {
    query.set('id_item', String(item.id));
    query.set('operation', item.operation);
  }
  return '/marketplace_listings/?' + query.toString();
}

async function fetchListingRecords(path: string, signal: AbortSignal): Promise<OutsideRecord[]> {
  return readRecords(await fetchUexListings(path, signal), invalidListingResponse);
}

// Star-system names by id; any failure gives none, so every system reads "Unspecified".
async function fetchSystemNames(signal: AbortSignal): Promise<Map<number, string>> {
  const names = new Map<number, string>();
  try {
    for (const system of readRecords(await fetchUexListings('/star_systems', signal), invalidListingResponse)) {
      names.set(readNumber(system.id), readText(system.name));
    }
  } catch {
    names.clear();
  }
  return names;
}

// Repeats of an id dropped: each keeps the place of its first appearance and
// the content of its last.
export function withoutRepeatedIds<T>(items: readonly T[], idOf: (item: T) => string): T[] {
  const byId = new Map<string, T>();
  for (const item of items) byId.set(idOf(item), item);
  return [...byId.values()];
}

function serviceIdText(value: unknown): string {
  return typeof value === 'number' ? String(value) : readText(value);
}

// The item ids of titles that contain the search, safe integers above 0, each once in order.
function matchingItemIds(records: readonly OutsideRecord[], search: string): number[] {
  const ids = new Set<number>();
  for (const record of records) {
    if (!readText(record.title).toLowerCase().includes(search)) continue;
    const id = readNumber(record.id_item);
    if (Number.isSafeInteger(id) && id > 0) ids.add(id);
  }
  return [...ids];
}

export async function loadUexListings(player: string, signal: AbortSignal, search = ''): Promise<PlayerListing[]> {
  const [feed, systems] = await Promise.all([
    fetchListingRecords(listingsPath(player), signal),
    fetchSystemNames(signal),
  ]);
  const records = [...feed];
  const q = search.trim().toLowerCase();
  if ([...q].length >= 2) {
    const itemIds = matchingItemIds(feed, q);
    if (itemIds.length > maxItemTypes) throw new Error(tooManyItemTypes);
    for (const id of itemIds) {
      const [sell, buy] = await Promise.all([
        fetchListingRecords(listingsPath(player, { id, operation: 'sell' }), signal),
        fetchListingRecords(listingsPath(player, { id, operation: 'buy' }), signal),
      ]);
      records.push(...sell, ...buy);
    }
  }
  return withoutRepeatedIds(records, (record) => serviceIdText(record.id))
    .filter((record) => record.type === 'item' && readNumber(record.is_sold_out) !== 1)
    .map((record) => toPlayerListing(record, systems));
}

export const playerMarketplaceSources: readonly PlayerMarketplaceSource[] = [
  { id: 'uex', name: 'UEX Corp', url: serviceUrl('tradeDataSite', '/marketplace'), load: loadUexListings },
];

export function transactionLabel(transaction: string): string {
  switch (transaction) {
    case 'sell':
      return 'WTS - Want to sell';
    case 'buy':
      return 'WTB - Want to buy';
    case 'trade':
      return 'WTT - Want to trade';
    case '':
    case 'unspecified':
      return 'Transaction unspecified';
    default:
      return transaction.replaceAll('_', ' ');
  }
}

// A number that is not negative, or null: missing, null, the empty text and
// anything that is not a finite number or numeric text (-1 among them) have
// none. Blank text converts as Number does, to 0.
function nonNegative(value: unknown): number | null {
  if (typeof value !== 'number' && typeof value !== 'string') return null;
  if (value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) && number >= 0 ? number : null;
}

// The description as text: line-break and paragraph ends kept as line breaks,
// every tag dropped; only its text leaves the inert document.
export function descriptionText(html: string): string {
  if (!html) return '';
  const marked = html.replace(/<br\s*\/?>/gi, '\n').replace(/<\/p\s*>/gi, '\n\n');
  return readMarkup(marked, 'text/html', ({ body }) => (body?.textContent ?? '').trim());
}

// https addresses on a subdomain of the trade-data site (not its bare
// domain) or on one of its picture hosts, at most 6. `photos` is a list, the
// JSON text of one, or comma-separated text.
export function listingPhotos(value: unknown): string[] {
  let list: unknown = value;
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value);
    } catch {
      list = value.split(',');
    }
  }
  if (!Array.isArray(list)) return [];
  const suffix = '.' + serviceHost('tradeDataSite');
  const pictureHosts = servicePictureHosts('tradeDataSite');
  const photos: string[] = [];
  for (const entry of list) {
    if (typeof entry !== 'string') continue;
    let url: URL;
    try {
      url = new URL(entry.trim());
    } catch {
      continue;
    }
    if (url.protocol === 'https:' && (url.hostname.endsWith(suffix) || pictureHosts.includes(url.hostname))) photos.push(url.href);
    if (photos.length === maxPhotos) break;
  }
  return photos;
}

function spaced(value: unknown): string {
  return readText(value).replaceAll('_', ' ') || 'Unspecified';
}

export function toPlayerListing(record: OutsideRecord, systems: ReadonlyMap<number, string>): PlayerListing {
  return {
    id: 'uex:' + serviceIdText(record.id),
    provider: 'uex',
    title: readText(record.title),
    description: descriptionText(readText(record.description)),
    transaction: readText(record.operation).trim().toLowerCase() || 'unspecified',
    seller: readText(record.user_username) || readText(record.user_name),
    location: readText(record.location, 'Unspecified'),
    system: systems.get(readNumber(record.id_star_system)) || 'Unspecified',
    price: nonNegative(record.price),
    currency: readText(record.currency, 'Unspecified'),
    unit: readText(record.unit),
    stock: nonNegative(record.in_stock),
    availability: spaced(record.availability),
    origin: spaced(record.source),
    added: readNumber(record.date_added) * 1000,
    expires: readNumber(record.date_expiration) * 1000,
    photos: listingPhotos(record.photos),
    url: serviceUrl('tradeDataSite', `/marketplace/item/info/${encodeURIComponent(readText(record.slug))}/`),
  };
}
