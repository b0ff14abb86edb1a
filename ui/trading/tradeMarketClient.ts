// The trade-data API's market lists (star systems, commodity terminals, every
// price report) joined into one stored snapshot, and the cached distance
// between two terminals.
import { firstLocationName, normalizeLocationName } from '../frame/locationNames';
import {
  isRecord,
  isSet,
  readNumber,
  readRecords,
  readText,
  readUexData,
  type OutsideRecord,
} from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { serviceUrl } from '../frame/services';
import { columnsOf, packedForm, storedNumber, storedTexts, TextTable, unpacked, type PackContext } from '../frame/packedForm';
import { readStoredJson, storeJson } from '../frame/webStorage';

export interface StarSystem {
  id: number;
  name: string;
}

export interface MarketTerminal {
  id: number;
  name: string;
  systemId: number;
  systemName: string;
  location: string;
  supportsAutoload: boolean;
  hasDockingPort: boolean;
  hasLoadingDock: boolean;
  hasFreightElevator: boolean;
  // SCU
  maxContainerSize: number;
}

// One commodity at one terminal; prices per SCU, 0 where the terminal does not trade it.
export interface CommodityPrice {
  commodityId: number;
  commodityName: string;
  terminalId: number;
  buyPrice: number;
  sellPrice: number;
  supply: number;
  demand: number;
  // shared by the rows with the same sizes: read only
  containerSizes: readonly number[];
  updatedAt: string;
}

export interface TradeMarketSnapshot {
  fetchedAt: string;
  systems: StarSystem[];
  terminals: MarketTerminal[];
  prices: CommodityPrice[];
}

export const tradeMarketKey = 'keldra:trade-market:v6';
export const terminalDistancesKey = 'keldra:terminal-distances:v1';

export const unexpectedMarketResponse = 'UEX returned an unexpected market response.';
export const invalidRouteDistance = 'UEX returned an invalid route distance.';

// The envelope's `data` of one trade-data request (path under the API's base).
export async function fetchUexMarketData(path: string): Promise<unknown> {
  const response = await fetchRemote(serviceUrl('tradeDataApi', path), '/api/uex' + path);
  if (!response.ok) throw new Error(`UEX market data returned ${response.status}.`);
  return readUexData(await response.json(), unexpectedMarketResponse);
}

async function fetchMarketList(path: string): Promise<OutsideRecord[]> {
  return readRecords(await fetchUexMarketData(path), unexpectedMarketResponse);
}

const collator = new Intl.Collator();

function isLiveAndVisible(record: OutsideRecord): boolean {
  return isSet(record.is_available_live) && isSet(record.is_visible);
}

// The terminal's place and the body it is on, repeats dropped; else its
// system's name, else "Unknown location".
export function describeTerminalLocation(terminal: OutsideRecord): string {
  const text = (key: string) => readText(terminal[key]);
  const place = firstLocationName(
    text('space_station_name'),
    text('city_name'),
    text('outpost_name'),
    text('moon_name'),
    text('planet_name'),
  );
  const body = firstLocationName(text('moon_name'), text('planet_name'));
  const parts = [...new Set([normalizeLocationName(place), normalizeLocationName(body)].filter(Boolean))];
  if (parts.length > 0) return parts.join(', ');
  return normalizeLocationName(text('star_system_name')) || 'Unknown location';
}

// "1,2,2,x,0,32" → [1, 2, 32]: the positive sizes, once each, ascending.
export function parseContainerSizes(value: unknown): number[] {
  const text = typeof value === 'number' ? String(value) : readText(value);
  if (!text) return [];
  const sizes = new Set<number>();
  for (const piece of text.split(',')) {
    const size = Number(piece);
    if (Number.isFinite(size) && size > 0) sizes.add(size);
  }
  return [...sizes].sort((a, b) => a - b);
}

const epoch = new Date(0).toISOString();
// The largest time a Date can hold, in ms.
const latestTime = 8.64e15;

// Unix seconds to ISO text; 0, missing or a time no Date can hold gives the epoch.
function reportTime(value: unknown): string {
  const ms = readNumber(value) * 1000;
  return ms > 0 && ms <= latestTime ? new Date(ms).toISOString() : epoch;
}

function toTerminal(record: OutsideRecord): MarketTerminal {
  const text = (key: string) => readText(record[key]);
  return {
    id: readNumber(record.id),
    name: firstLocationName(text('nickname'), text('displayname'), text('space_station_name'), text('name')),
    systemId: readNumber(record.id_star_system),
    systemName: text('star_system_name') || 'Unknown system',
    location: describeTerminalLocation(record),
    supportsAutoload: isSet(record.is_auto_load),
    hasDockingPort: isSet(record.has_docking_port),
    hasLoadingDock: isSet(record.has_loading_dock),
    hasFreightElevator: isSet(record.has_freight_elevator),
    maxContainerSize: readNumber(record.max_container_size),
  };
}

// One list per distinct text of sizes, shared by every row with it: a market
// repeats a handful of lists over thousands of rows.
function containerSizeLists(): (value: unknown) => readonly number[] {
  const lists = new Map<string | number, readonly number[]>();
  return (value) => {
    if (typeof value !== 'string' && typeof value !== 'number') return Object.freeze(parseContainerSizes(value));
    let list = lists.get(value);
    if (!list) lists.set(value, (list = Object.freeze(parseContainerSizes(value))));
    return list;
  };
}

function toPrice(record: OutsideRecord, sizesOf: (value: unknown) => readonly number[]): CommodityPrice {
  return {
    commodityId: readNumber(record.id_commodity),
    commodityName: readText(record.commodity_name),
    terminalId: readNumber(record.id_terminal),
    buyPrice: readNumber(record.price_buy),
    sellPrice: readNumber(record.price_sell),
    supply: readNumber(record.scu_buy),
    demand: readNumber(record.scu_sell_stock),
    containerSizes: sizesOf(record.container_sizes),
    updatedAt: reportTime(record.date_modified),
  };
}

// The snapshot of the live, visible systems, their terminals and those
// terminals' price rows that buy or sell something.
export function buildTradeMarket(
  systemRecords: readonly OutsideRecord[],
  terminalRecords: readonly OutsideRecord[],
  priceRecords: readonly OutsideRecord[],
  now: Date = new Date(),
): TradeMarketSnapshot {
  const systems = systemRecords
    .filter(isLiveAndVisible)
    .map((record) => ({ id: readNumber(record.id), name: readText(record.name) }))
    .sort((a, b) => collator.compare(a.name, b.name));
  const systemIds = new Set(systems.map((system) => system.id));
  const terminals = terminalRecords
    .filter((record) => isLiveAndVisible(record) && systemIds.has(readNumber(record.id_star_system)))
    .map(toTerminal)
    .sort((a, b) => collator.compare(a.name, b.name));
  const terminalIds = new Set(terminals.map((terminal) => terminal.id));
  const prices: CommodityPrice[] = [];
  const sizesOf = containerSizeLists();
  for (const record of priceRecords) {
    if (!terminalIds.has(readNumber(record.id_terminal))) continue;
    if (readNumber(record.price_buy) > 0 || readNumber(record.price_sell) > 0) prices.push(toPrice(record, sizesOf));
  }
  return { fetchedAt: now.toISOString(), systems, terminals, prices };
}



// Fetches the three lists together, builds, stores and returns the snapshot;
// the first failure fails it all and nothing is stored.
export async function fetchTradeMarket(): Promise<TradeMarketSnapshot> {
  const [systems, terminals, prices] = await Promise.all([
    fetchMarketList('/star_systems'),
    fetchMarketList('/terminals/?type=commodity'),
    fetchMarketList('/commodities_prices_all'),
  ]);
  const snapshot = buildTradeMarket(systems, terminals, prices);
  storeJson(tradeMarketKey, packTradeMarket(snapshot));
  return snapshot;
}

// ---- stored form ----

// Tens of thousands of price rows would fill most of web storage as records:
// each row is stored as its entries in one flat list, in the order of the
// columns below, its texts (commodity names, box sizes) as indexes into one
// list of texts, and its report time in seconds before `fetchedAt`.
interface MarketContext extends PackContext {
  // `fetchedAt` in ms
  base: number;
  // rows share one list per text, as in a freshly built snapshot
  sizes: Map<number, readonly number[]>;
}

const system = columnsOf<StarSystem, MarketContext>();
const systemsForm = packedForm([system.number('id'), system.string('name')]);

const terminal = columnsOf<MarketTerminal, MarketContext>();
const terminalsForm = packedForm([
  terminal.number('id'),
  terminal.string('name'),
  terminal.number('systemId'),
  terminal.string('systemName'),
  terminal.string('location'),
  terminal.flags(['supportsAutoload', 'hasDockingPort', 'hasLoadingDock', 'hasFreightElevator']),
  terminal.number('maxContainerSize'),
]);

const price = columnsOf<CommodityPrice, MarketContext>();
const pricesForm = packedForm([
  price.number('commodityId'),
  price.text('commodityName'),
  price.number('terminalId'),
  price.number('buyPrice'),
  price.number('sellPrice'),
  price.number('supply'),
  price.number('demand'),
  price.column(
    (row, { texts }) => texts.index(row.containerSizes.join(',')),
    (entry, into, { texts, sizes }) => {
      const at = storedNumber(entry);
      let list = sizes.get(at);
      if (!list) sizes.set(at, (list = Object.freeze(texts.at(at) ? texts.at(at).split(',').map(Number) : [])));
      into.containerSizes = list;
    },
  ),
  price.column(
    (row, { base }) => (base - Date.parse(row.updatedAt)) / 1000,
    (entry, into, { base }) => (into.updatedAt = new Date(base - Math.round(storedNumber(entry) * 1000)).toISOString()),
  ),
]);

interface PackedTradeMarket {
  packed: 1;
  fetchedAt: string;
  texts: string[];
  systems: unknown[];
  terminals: unknown[];
  prices: unknown[];
}

export function packTradeMarket(snapshot: TradeMarketSnapshot): PackedTradeMarket {
  const context: MarketContext = { texts: new TextTable(), base: Date.parse(snapshot.fetchedAt) || 0, sizes: new Map() };
  return {
    packed: 1,
    fetchedAt: snapshot.fetchedAt,
    texts: context.texts.texts,
    systems: systemsForm.pack(snapshot.systems, context),
    terminals: terminalsForm.pack(snapshot.terminals, context),
    prices: pricesForm.pack(snapshot.prices, context),
  };
}

function unpackTradeMarket(value: Record<string, unknown>, fetchedAt: string): TradeMarketSnapshot {
  const context: MarketContext = { texts: new TextTable(storedTexts(value.texts)), base: Date.parse(fetchedAt) || 0, sizes: new Map() };
  return {
    fetchedAt,
    systems: systemsForm.unpack(value.systems, context),
    terminals: terminalsForm.unpack(value.terminals, context),
    prices: pricesForm.unpack(value.prices, context),
  };
}

// Reads a stored snapshot, packed or as records; one from before `systems`
// was kept reads it as empty. Anything unreadable is no snapshot.
export function parseStoredTradeMarket(value: unknown): TradeMarketSnapshot | null {
  if (!isRecord(value)) return null;
  const { fetchedAt, systems, terminals, prices } = value;
  if (typeof fetchedAt !== 'string' || !fetchedAt) return null;
  if (value.packed === 1) {
    return unpacked(() => unpackTradeMarket(value, fetchedAt));
  }
  if (!Array.isArray(terminals) || !Array.isArray(prices)) return null;
  return { fetchedAt, systems: Array.isArray(systems) ? systems : [], terminals, prices };
}

export function getCachedTradeMarket(): TradeMarketSnapshot | null {
  return parseStoredTradeMarket(readStoredJson(tradeMarketKey));
}

// Distances between terminals (Gm), by "<originId>-<destinationId>".
interface TerminalDistanceEntry {
  distance: number;
  // ms since the epoch
  fetchedAt: number;
}

const distanceLifetimeMs = 43_200_000;
const distancesKept = 500;

const entryTime = (entry: unknown) => (isRecord(entry) && typeof entry.fetchedAt === 'number' ? entry.fetchedAt : Number.NEGATIVE_INFINITY);
const maxRunningLookups = 4;
const attempts = 3;
const retryStepMs = 350;

const pendingLookups = new Map<string, Promise<number>>();
const waitingJobs: (() => void)[] = [];
let runningJobs = 0;

function readDistances(): Record<string, unknown> {
  const stored = readStoredJson(terminalDistancesKey);
  return isRecord(stored) ? stored : {};
}

function cachedDistance(key: string, now: number): number | null {
  const entry = readDistances()[key];
  if (!isRecord(entry) || typeof entry.distance !== 'number' || typeof entry.fetchedAt !== 'number') return null;
  return now - entry.fetchedAt < distanceLifetimeMs ? entry.distance : null;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// A number, or a wholly numeric text; anything else (null, missing) is no distance.
function readDistance(data: unknown): number {
  const value = isRecord(data) ? data.distance : undefined;
  const distance = typeof value === 'number' || (typeof value === 'string' && value.trim()) ? Number(value) : Number.NaN;
  if (!Number.isFinite(distance) || distance < 0) throw new Error(invalidRouteDistance);
  return distance;
}

async function fetchDistanceWithRetries(path: string): Promise<unknown> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await fetchUexMarketData(path);
    } catch (failure) {
      if (attempt >= attempts) throw failure;
      await sleep(attempt * retryStepMs);
    }
  }
}

// Runs the job when one of the slots is free; the job keeps its slot to the end.
function queued<T>(job: () => Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    waitingJobs.push(() => {
      runningJobs += 1;
      job()
        .then(resolve, reject)
        .finally(() => {
          runningJobs -= 1;
          startWaitingJobs();
        });
    });
    startWaitingJobs();
  });
}

function startWaitingJobs(): void {
  while (runningJobs < maxRunningLookups && waitingJobs.length > 0) waitingJobs.shift()!();
}

async function lookUpDistance(key: string, path: string): Promise<number> {
  const distance = readDistance(await fetchDistanceWithRetries(path));
  // read again: other lookups may have stored entries meanwhile; only the
  // newest are kept, so the record does not grow with every pair ever asked for
  const kept = Object.entries(readDistances())
    .filter(([other]) => other !== key)
    .sort(([, a], [, b]) => entryTime(b) - entryTime(a))
    .slice(0, distancesKept - 1);
  const distances: Record<string, unknown> = Object.fromEntries(kept);
  distances[key] = { distance, fetchedAt: Date.now() } satisfies TerminalDistanceEntry;
  storeJson(terminalDistancesKey, distances);
  return distance;
}

// The distance in Gm from one terminal to another: from the 12-hour cache, else
// one shared request per pair, at most 4 at a time, tried up to 3 times.
export function getTerminalDistance(originId: number, destinationId: number): Promise<number> {
  if (!Number.isSafeInteger(originId) || !Number.isSafeInteger(destinationId)) {
    return Promise.reject(new Error('No route distance for an unknown terminal.'));
  }
  const key = `${originId}-${destinationId}`;
  const cached = cachedDistance(key, Date.now());
  if (cached !== null) return Promise.resolve(cached);
  const pending = pendingLookups.get(key);
  if (pending) return pending;
  const path = `/terminals_distances?id_terminal_origin=${originId}&id_terminal_destination=${destinationId}`;
  const lookup = queued(() => lookUpDistance(key, path)).finally(() => pendingLookups.delete(key));
  pendingLookups.set(key, lookup);
  return lookup;
}
