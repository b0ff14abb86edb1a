// The trade-data API's market lists (star systems, commodity terminals, every
// price report) joined into one snapshot, stored as storedTradeMarket.ts packs it.
import { firstLocationName, normalizeLocationName } from '../frame/locationNames';
import { isSet, readNumber, readRecords, readText, readUexData, type OutsideRecord } from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { serviceUrl } from '../frame/services';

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

export const unexpectedMarketResponse = 'UEX returned an unexpected market response.';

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

// Fetches the three lists together, builds and returns the snapshot; the
// first failure fails it all. The hook that reads the stored form stores it.
export async function fetchTradeMarket(): Promise<TradeMarketSnapshot> {
  const [systems, terminals, prices] = await Promise.all([
    fetchMarketList('/star_systems'),
    fetchMarketList('/terminals/?type=commodity'),
    fetchMarketList('/commodities_prices_all'),
  ]);
  return buildTradeMarket(systems, terminals, prices);
}
