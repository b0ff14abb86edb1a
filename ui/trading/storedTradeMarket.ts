// The trade market as web storage keeps it. Tens of thousands of price rows
// would fill most of web storage as records: each row is stored as its entries
// in one flat list, in the order of the columns below, its texts (commodity
// names, box sizes) as indexes into one list of texts, and its report time in
// seconds before `fetchedAt`.
import { isRecord } from '../frame/outsideData';
import { columnsOf, packedForm, storedNumber, storedTexts, TextTable, unpacked, type PackContext } from '../frame/packedForm';
import { readStoredJson, storeJson } from '../frame/webStorage';
import type { CommodityPrice, MarketTerminal, StarSystem, TradeMarketSnapshot } from './tradeMarketClient';

export const tradeMarketKey = 'keldra:trade-market:v6';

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

// A failed write is ignored: the fetched snapshot is shown all the same.
export function storeTradeMarket(snapshot: TradeMarketSnapshot): void {
  storeJson(tradeMarketKey, packTradeMarket(snapshot));
}

export function getCachedTradeMarket(): TradeMarketSnapshot | null {
  return parseStoredTradeMarket(readStoredJson(tradeMarketKey));
}
