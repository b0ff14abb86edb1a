// One-leg trade routes over the market snapshot: which terminals a ship can
// use, what a load costs and takes to handle, and how far the leg is when the
// real distance is not known yet. Pure: no request, no storage, no clock.
import { AllRoutes, BestRoutes, type RankedCandidates, type RouteSink } from './routeCandidates';
import type { CommodityPrice, MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';

export type CargoAccessMode = 'standard' | 'external-dock';

export interface CargoAccessProfile {
  mode: CargoAccessMode;
  label: string;
  description: string;
}

export const cargoAccessProfiles: Readonly<Record<CargoAccessMode, CargoAccessProfile>> = {
  standard: {
    mode: 'standard',
    label: 'Standard cargo access',
    description: 'Uses ordinary hangars, pads, and surface cargo terminals.',
  },
  'external-dock': {
    mode: 'external-dock',
    label: 'External loading required',
    description: 'Routes are limited to stations with both a docking port and a dedicated external loading dock.',
  },
};

// Ships too large for a hangar: they load only at an external dock.
const externalDockShips: ReadonlySet<string> = new Set(['hull c', 'hull d', 'hull e']);

export function getCargoAccessProfile(ship: { name: string } | null | undefined): CargoAccessProfile {
  const name = typeof ship?.name === 'string' ? ship.name.trim().toLowerCase() : '';
  return cargoAccessProfiles[externalDockShips.has(name) ? 'external-dock' : 'standard'];
}

export interface TradeRouteCriteria {
  // SCU
  cargoCapacity: number;
  // aUEC; null: no limit
  funds: number | null;
  // null (or 0): any
  originSystemId: number | null;
  destinationSystemId: number | null;
  originTerminalId: number | null;
  destinationTerminalId: number | null;
  autoloadOnly: boolean;
  cargoAccessMode: CargoAccessMode;
}

export const tradeRouteSortKeys = ['profit', 'roi', 'unit-profit', 'cargo'] as const;
export type TradeRouteSort = (typeof tradeRouteSortKeys)[number];

export interface BoxCount {
  // SCU
  size: number;
  count: number;
}

export interface TradeRoute {
  id: string;
  commodityId: number;
  commodityName: string;
  origin: MarketTerminal;
  destination: MarketTerminal;
  // aUEC per SCU
  buyPrice: number;
  sellPrice: number;
  unitProfit: number;
  // SCU
  cargoScu: number;
  availableSupply: number;
  availableDemand: number;
  // The lists are shared with the snapshot and between routes: read only.
  originContainerSizes: readonly number[];
  destinationContainerSizes: readonly number[];
  compatibleContainerSizes: readonly number[];
  usesAutoload: boolean;
  // largest size first
  boxManifest: readonly BoxCount[];
  // aUEC
  commodityCost: number;
  loadingCost: number;
  unloadingCost: number;
  handlingCost: number;
  // s
  loadingSeconds: number;
  unloadingSeconds: number;
  handlingSeconds: number;
  // aUEC
  investment: number;
  grossProfit: number;
  profit: number;
  // percent
  roi: number;
  updatedAt: string;
}

// aUEC per side
export const autoloadFixedFee = 500;
export const autoloadFeePerScu = 50;
// s per side
export const autoloadBaseSeconds = 60;
export const manualBaseSeconds = 60;
export const manualSecondsPerBox = 30;

// s per box of a size (SCU) under automated loading; other sizes take 4 s per SCU.
export const autoloadSecondsPerBox: ReadonlyMap<number, number> = new Map([
  [1, 4],
  [2, 6],
  [4, 10],
  [8, 16],
  [16, 32],
  [24, 45],
  [32, 60],
]);

// Gm between systems, by the two names sorted and joined with "|".
export const systemDistances: ReadonlyMap<string, number> = new Map([
  ['Nyx|Pyro', 58],
  ['Nyx|Stanton', 136],
  ['Pyro|Stanton', 64],
]);
export const otherSystemsDistance = 90;
export const sameLocationDistance = 4;
export const sameBodyDistance = 18;
export const sameSystemDistance = 50;
export const secondsPerGm = 8.625;

export function terminalAllowsCargoAccess(terminal: MarketTerminal, mode: CargoAccessMode): boolean {
  return mode !== 'external-dock' || (terminal.hasDockingPort && terminal.hasLoadingDock);
}

// An id of null or 0 is no filter.
export function terminalMatchesFilter(
  terminal: MarketTerminal,
  systemId: number | null,
  terminalId: number | null,
  autoloadOnly: boolean,
  mode: CargoAccessMode,
): boolean {
  return (
    (!systemId || systemId === terminal.systemId) &&
    (!terminalId || terminalId === terminal.id) &&
    (!autoloadOnly || terminal.supportsAutoload) &&
    terminalAllowsCargoAccess(terminal, mode)
  );
}

// Whole SCU the funds buy once the loading fee is paid; Infinity with no limit.
export function affordableUnits(funds: number | null, buyPrice: number, autoloadOnly: boolean): number {
  if (funds === null) return Number.POSITIVE_INFINITY;
  const available = funds - (autoloadOnly ? autoloadFixedFee : 0);
  if (available <= 0) return 0;
  return Math.floor(available / (buyPrice + (autoloadOnly ? autoloadFeePerScu : 0)));
}

// Greedy, largest size first: with sizes that are not multiples of the
// smallest, some SCU can stay outside every box (kept that way on purpose).
export function splitIntoBoxes(scu: number, sizes: readonly number[]): BoxCount[] {
  const manifest: BoxCount[] = [];
  let remaining = scu;
  for (const size of isAscending(sizes) ? sizes.toReversed() : sizes.toSorted((a, b) => b - a)) {
    const count = Math.floor(remaining / size);
    if (count > 0) {
      manifest.push({ size, count });
      remaining -= count * size;
    }
  }
  return manifest;
}

function isAscending(sizes: readonly number[]): boolean {
  for (let i = 1; i < sizes.length; i++) if (!(sizes[i - 1] <= sizes[i])) return false;
  return true;
}

export function autoloadSeconds(manifest: readonly BoxCount[]): number {
  let seconds = autoloadBaseSeconds;
  for (const { size, count } of manifest) seconds += count * (autoloadSecondsPerBox.get(size) ?? size * 4);
  return seconds;
}

export function manualHandlingSeconds(manifest: readonly BoxCount[]): number {
  let boxes = 0;
  for (const { count } of manifest) boxes += count;
  return manualBaseSeconds + manualSecondsPerBox * boxes;
}

// "Stanton, microTech" → "microtech"; a location of one part has none.
function lastLocationPart(location: string): string | null {
  const parts = location
    .split(',')
    .map((part) => part.trim())
    .filter(Boolean);
  return parts.length >= 2 ? parts[parts.length - 1].toLowerCase() : null;
}

// The distance (Gm) assumed until the real one is known.
export function estimateRouteDistance(origin: MarketTerminal, destination: MarketTerminal): number {
  if (origin.systemId !== destination.systemId) {
    const key = [origin.systemName, destination.systemName].sort().join('|');
    return systemDistances.get(key) ?? otherSystemsDistance;
  }
  if (origin.location === destination.location) return sameLocationDistance;
  const originBody = lastLocationPart(origin.location);
  if (originBody !== null && originBody === lastLocationPart(destination.location)) return sameBodyDistance;
  return sameSystemDistance;
}

export function travelSeconds(gm: number): number {
  return Math.max(0, Math.ceil(gm * secondsPerGm));
}

// One load of a cargo size in shared boxes: the manifest and one side's seconds.
interface Load {
  manifest: readonly BoxCount[];
  seconds: number;
}

// The sizes two lists share (in the first list's order), worked out once per
// pair of lists, and the loads of each cargo size: a big market repeats a few
// lists over thousands of rows.
interface SharedBoxes {
  sizes: readonly number[];
  smallest: number;
  loads: Map<number, Load>;
}

function sharedBoxes(originSizes: readonly number[], destinationSizes: readonly number[]): SharedBoxes | null {
  const sizes: number[] = [];
  let smallest = Number.POSITIVE_INFINITY;
  for (const size of originSizes) {
    if (!destinationSizes.includes(size)) continue;
    sizes.push(size);
    if (size < smallest) smallest = size;
  }
  return sizes.length > 0 ? { sizes: Object.freeze(sizes), smallest, loads: new Map() } : null;
}

function loadOf(boxes: SharedBoxes, cargoScu: number, autoloadOnly: boolean): Load {
  // searches with and without automated loading share the table: their seconds differ
  const key = autoloadOnly ? -cargoScu : cargoScu;
  let load = boxes.loads.get(key);
  if (!load) {
    const manifest = Object.freeze(splitIntoBoxes(cargoScu, boxes.sizes).map((box) => Object.freeze(box)));
    load = { manifest, seconds: autoloadOnly ? autoloadSeconds(manifest) : manualHandlingSeconds(manifest) };
    boxes.loads.set(key, load);
  }
  return load;
}

// The money of one load; the search and the route it builds share this, so a
// ranked route always shows the figures it was ranked by.
interface Settlement {
  sideFee: number;
  unitProfit: number;
  commodityCost: number;
  investment: number;
  grossProfit: number;
  handlingCost: number;
  profit: number;
  roi: number;
}

function sideFeeOf(cargoScu: number, autoloadOnly: boolean): number {
  return autoloadOnly ? autoloadFixedFee + autoloadFeePerScu * cargoScu : 0;
}

// The profit of a load by itself: the search checks it before it settles the
// rest, since most loads it finds are counted and never shown.
function loadProfit(unitProfit: number, cargoScu: number, sideFee: number): number {
  return cargoScu * unitProfit - (sideFee + sideFee);
}

function settle(buyPrice: number, sellPrice: number, cargoScu: number, autoloadOnly: boolean, out: Settlement): Settlement {
  const sideFee = sideFeeOf(cargoScu, autoloadOnly);
  out.sideFee = sideFee;
  out.unitProfit = sellPrice - buyPrice;
  out.commodityCost = cargoScu * buyPrice;
  out.investment = out.commodityCost + sideFee;
  out.grossProfit = cargoScu * out.unitProfit;
  out.handlingCost = sideFee + sideFee;
  out.profit = loadProfit(out.unitProfit, cargoScu, sideFee);
  out.roi = out.investment > 0 ? (out.profit / out.investment) * 100 : 0;
  return out;
}

const noSettlement = (): Settlement => ({
  sideFee: 0,
  unitProfit: 0,
  commodityCost: 0,
  investment: 0,
  grossProfit: 0,
  handlingCost: 0,
  profit: 0,
  roi: 0,
});

// The time of a row's report, parsed on first use: only shown routes need it.
function reportTimes(rows: readonly CommodityPrice[]): (side: number) => number {
  const times = new Float64Array(rows.length).fill(Number.NEGATIVE_INFINITY);
  return (side) => {
    if (times[side] === Number.NEGATIVE_INFINITY) times[side] = Date.parse(rows[side].updatedAt);
    return times[side];
  };
}

// The routes of one search, best first. The count is known at once; route
// objects are built only for the places asked for, since a wide search finds
// hundreds of thousands and the view shows 40 at a time.
export interface RankedTradeRoutes {
  readonly count: number;
  // The first `n` routes (all of them when n is above the count).
  first(n: number): TradeRoute[];
}

const noRoutes: RankedTradeRoutes = Object.freeze({ count: 0, first: () => [] });

interface SortKeys {
  primary(figures: Settlement, cargoScu: number): number;
  secondary(figures: Settlement): number;
}

// Both keys descending; any other key sorts by profit.
const sortKeys: Readonly<Record<TradeRouteSort, SortKeys>> = {
  profit: { primary: (f) => f.profit, secondary: (f) => f.roi },
  roi: { primary: (f) => f.roi, secondary: (f) => f.profit },
  'unit-profit': { primary: (f) => f.unitProfit, secondary: (f) => f.profit },
  cargo: { primary: (_, cargoScu) => cargoScu, secondary: (f) => f.profit },
};

function sortKeysOf(sort: string): SortKeys {
  return Object.hasOwn(sortKeys, sort) ? sortKeys[sort as TradeRouteSort] : sortKeys.profit;
}

// The shared boxes of each pair of size lists, in a flat table while the lists
// are few (the usual case) and in a map otherwise.
class SharedBoxTable {
  private readonly table: (SharedBoxes | null | undefined)[] | null;
  private readonly map = new Map<number, SharedBoxes | null>();

  constructor(private readonly lists: readonly (readonly number[])[]) {
    this.table = lists.length <= 512 ? new Array(lists.length * lists.length) : null;
  }

  get listCount(): number {
    return this.lists.length;
  }

  // The smallest shared box of every pair of lists (0: none), flat, while the
  // lists are few; the search reads it for each pair it checks.
  smallestTable(): Float64Array | null {
    const count = this.lists.length;
    if (count > 64) return null;
    const smallest = new Float64Array(count * count);
    for (let o = 0; o < count; o++)
      for (let d = 0; d < count; d++) smallest[o * count + d] = this.get(o, d)?.smallest ?? 0;
    return smallest;
  }

  get(origin: number, destination: number): SharedBoxes | null {
    const pair = origin * this.lists.length + destination;
    let boxes = this.table ? this.table[pair] : this.map.get(pair);
    if (boxes === undefined) {
      boxes = sharedBoxes(this.lists[origin], this.lists[destination]);
      if (this.table) this.table[pair] = boxes;
      else this.map.set(pair, boxes);
    }
    return boxes;
  }
}

// The market of one snapshot arranged for pairing, made once and shared by
// every search over it (any ship, funds, places, loading or sort). A side is a
// row's place in the snapshot; the rows that sell are grouped by commodity in
// snapshot order, so a buy row is paired with only its commodity's.
interface Pairing {
  sideRow: readonly CommodityPrice[];
  // each side's terminal as a place in `terminals` (one place per terminal id),
  // and its box sizes as a number shared by every row with the same list
  sideTerminal: Int32Array;
  sideSizes: Int32Array;
  terminals: readonly MarketTerminal[];
  // buy sides in snapshot order and their commodity's group
  buys: Int32Array;
  buyGroup: Int32Array;
  // sell sides by group: group g's run from groupFirst[g] to groupFirst[g + 1]
  sellSide: Int32Array;
  groupFirst: Int32Array;
  shared: SharedBoxTable;
  reportTime: (side: number) => number;
  // records of shown routes by their two sides, reused while their load is the same
  records: Map<number, TradeRoute>;
}

// The view searches one snapshot at a time: the last one's arrangement is kept.
let arranged: { snapshot: TradeMarketSnapshot; pairing: Pairing } | null = null;

function pairingOf(snapshot: TradeMarketSnapshot): Pairing {
  if (arranged?.snapshot !== snapshot) arranged = { snapshot, pairing: arrange(snapshot) };
  return arranged.pairing;
}

// The number of a row's box sizes among the distinct lists so far. Rows of a
// built snapshot share their list, so it is found by itself first; other lists
// are compared with the first few as they stand before a text key is made.
function sizeListId(
  lists: (readonly number[])[],
  byList: Map<readonly number[], number>,
  byText: Map<string, number>,
  sizes: readonly number[],
): number {
  const known = byList.get(sizes);
  if (known !== undefined) return known;
  let id = -1;
  const compared = Math.min(lists.length, 8);
  for (let i = 0; i < compared && id < 0; i++) if (sameSizes(lists[i], sizes)) id = i;
  if (id < 0) {
    const key = sizes.join(',');
    id = byText.get(key) ?? -1;
    if (id < 0) {
      id = lists.push(sizes) - 1;
      byText.set(key, id);
    }
  }
  byList.set(sizes, id);
  return id;
}

function sameSizes(a: readonly number[], b: readonly number[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Plain counted loops over typed arrays: the first arrangement of a snapshot
// runs before the script engine has optimised anything, where iterators,
// callbacks and growing arrays cost most of its time.
function arrange(snapshot: TradeMarketSnapshot): Pairing {
  const { terminals, prices } = snapshot;
  const rows = prices.length;
  // one id is one terminal: the last record of an id stands
  const placeOf = new Map<number, number>();
  for (let place = 0; place < terminals.length; place++) placeOf.set(terminals[place].id, place);
  const sideTerminal = new Int32Array(rows);
  const sideSizes = new Int32Array(rows);
  const buys = new Int32Array(rows);
  const buyGroup = new Int32Array(rows);
  const sells = new Int32Array(rows);
  const sellGroup = new Int32Array(rows);
  let buyCount = 0;
  let sellCount = 0;
  const groupOf = new Map<number, number>();
  const groupSells: number[] = [];
  const sizeLists: (readonly number[])[] = [];
  const sizeListIds = new Map<readonly number[], number>();
  const sizeTextIds = new Map<string, number>();
  for (let side = 0; side < rows; side++) {
    const row = prices[side];
    const place = placeOf.get(row.terminalId);
    if (place === undefined) continue;
    const buying = row.buyPrice > 0 && row.supply > 0;
    const selling = row.sellPrice > 0 && row.demand > 0;
    if (!buying && !selling) continue;
    let group = groupOf.get(row.commodityId);
    if (group === undefined) {
      group = groupSells.push(0) - 1;
      groupOf.set(row.commodityId, group);
    }
    sideTerminal[side] = place;
    sideSizes[side] = sizeListId(sizeLists, sizeListIds, sizeTextIds, row.containerSizes);
    if (buying) {
      buys[buyCount] = side;
      buyGroup[buyCount++] = group;
    }
    if (selling) {
      sells[sellCount] = side;
      sellGroup[sellCount++] = group;
      groupSells[group]++;
    }
  }
  const groups = groupSells.length;
  const groupFirst = new Int32Array(groups + 1);
  for (let g = 0; g < groups; g++) groupFirst[g + 1] = groupFirst[g] + groupSells[g];
  const next = groupFirst.slice(0, groups);
  const sellSide = new Int32Array(sellCount);
  for (let k = 0; k < sellCount; k++) sellSide[next[sellGroup[k]]++] = sells[k];
  return {
    sideRow: prices,
    sideTerminal,
    sideSizes,
    terminals,
    buys: buys.slice(0, buyCount),
    buyGroup: buyGroup.slice(0, buyCount),
    sellSide,
    groupFirst,
    shared: new SharedBoxTable(sizeLists),
    reportTime: reportTimes(prices),
    records: new Map(),
  };
}

// The sell sides of one search's destinations as columns, each group's in
// snapshot order: group g's run from first[g] to first[g + 1].
interface OpenSells {
  first: Int32Array;
  side: Int32Array;
  place: Int32Array;
  price: Float64Array;
  demand: Float64Array;
  sizes: Int32Array;
}

function openSells(pairing: Pairing, destinations: Uint8Array): OpenSells {
  const { sideRow, sideTerminal, sideSizes, sellSide, groupFirst } = pairing;
  const groups = groupFirst.length - 1;
  let open = 0;
  for (let c = 0; c < sellSide.length; c++) if (destinations[sideTerminal[sellSide[c]]]) open++;
  const first = new Int32Array(groups + 1);
  const side = new Int32Array(open);
  const place = new Int32Array(open);
  const price = new Float64Array(open);
  const demand = new Float64Array(open);
  const sizes = new Int32Array(open);
  let k = 0;
  for (let g = 0; g < groups; g++) {
    first[g] = k;
    const end = groupFirst[g + 1];
    for (let c = groupFirst[g]; c < end; c++) {
      const s = sellSide[c];
      const at = sideTerminal[s];
      if (!destinations[at]) continue;
      const row = sideRow[s];
      side[k] = s;
      place[k] = at;
      price[k] = row.sellPrice;
      demand[k] = row.demand;
      sizes[k] = sideSizes[s];
      k++;
    }
  }
  first[groups] = k;
  return { first, side, place, price, demand, sizes };
}

// One search over a pairing: the run, as often as a page needs, and the record
// of a found route.
interface RouteSearch {
  // the pairs to check, an upper bound of the routes
  pairs: number;
  run(sink: RouteSink): void;
  routeAt(found: RankedCandidates, place: number): TradeRoute;
}

// Shown records kept for reuse at most; past it they are made anew.
const keptRecords = 4096;

// Every profitable route of whole shared boxes, found in buy-row, then
// sell-row order, with the keys of `sort` (any other key sorts by profit).
function prepareSearch(
  snapshot: TradeMarketSnapshot,
  criteria: TradeRouteCriteria,
  sort: string,
  reuseRecords: boolean,
): RouteSearch | null {
  const { cargoCapacity, funds, autoloadOnly, cargoAccessMode } = criteria;
  if (!(cargoCapacity > 0)) return null;
  const pairing = pairingOf(snapshot);
  const { sideRow, sideTerminal, sideSizes, terminals, buys, buyGroup, shared } = pairing;
  const places = (systemId: number | null, terminalId: number | null) => {
    const allowed = new Uint8Array(terminals.length);
    for (let place = 0; place < terminals.length; place++)
      if (terminalMatchesFilter(terminals[place], systemId, terminalId, autoloadOnly, cargoAccessMode)) allowed[place] = 1;
    return allowed;
  };
  const origins = places(criteria.originSystemId, criteria.originTerminalId);
  const sells = openSells(pairing, places(criteria.destinationSystemId, criteria.destinationTerminalId));
  const { first, side: sellSide, place: sellPlace, price: sellPrice, demand: sellDemand, sizes: sellSizes } = sells;
  let pairs = 0;
  for (let i = 0; i < buys.length; i++) if (origins[sideTerminal[buys[i]]]) pairs += first[buyGroup[i] + 1] - first[buyGroup[i]];

  const keys = sortKeysOf(sort);
  const figures = noSettlement();
  const smallestShared = shared.smallestTable();
  const lists = shared.listCount;
  // by profit, a load's profit alone tells whether the sink could keep it
  const byProfit = keys === sortKeys.profit;
  const run = (sink: RouteSink) => {
    let passed = 0;
    for (let i = 0; i < buys.length; i++) {
      const b = buys[i];
      const origin = sideTerminal[b];
      if (!origins[origin]) continue;
      const { buyPrice, supply } = sideRow[b];
      const originSizes = sideSizes[b];
      const originRow = originSizes * lists;
      // the most one load may hold before the destination's demand
      const most = Math.min(cargoCapacity, supply, affordableUnits(funds, buyPrice, autoloadOnly));
      const group = buyGroup[i];
      const end = first[group + 1];
      for (let c = first[group]; c < end; c++) {
        if (sellPlace[c] === origin) continue;
        const price = sellPrice[c];
        if (!(price > buyPrice)) continue;
        const step = smallestShared
          ? smallestShared[originRow + sellSizes[c]]
          : (shared.get(originSizes, sellSizes[c])?.smallest ?? 0);
        if (step === 0) continue;
        const demand = sellDemand[c];
        const cargoScu = Math.floor(Math.floor(demand < most ? demand : most) / step) * step;
        if (!(cargoScu > 0)) continue;
        const profit = loadProfit(price - buyPrice, cargoScu, sideFeeOf(cargoScu, autoloadOnly));
        if (profit <= 0) continue;
        if (byProfit && profit < sink.floor) {
          passed++;
          continue;
        }
        settle(buyPrice, price, cargoScu, autoloadOnly, figures);
        sink.add(b, sellSide[c], cargoScu, keys.primary(figures, cargoScu), keys.secondary(figures));
      }
    }
    sink.pass(passed);
  };

  const build = (b: number, s: number, cargoScu: number): TradeRoute => {
    const buy = sideRow[b];
    const sell = sideRow[s];
    const origin = terminals[sideTerminal[b]];
    const destination = terminals[sideTerminal[s]];
    const boxes = shared.get(sideSizes[b], sideSizes[s]) as SharedBoxes;
    const { manifest: boxManifest, seconds: sideSeconds } = loadOf(boxes, cargoScu, autoloadOnly);
    const f = settle(buy.buyPrice, sell.sellPrice, cargoScu, autoloadOnly, figures);
    return {
      id: `${origin.id}-${destination.id}-${buy.commodityId}`,
      commodityId: buy.commodityId,
      commodityName: buy.commodityName,
      origin,
      destination,
      buyPrice: buy.buyPrice,
      sellPrice: sell.sellPrice,
      unitProfit: f.unitProfit,
      cargoScu,
      availableSupply: buy.supply,
      availableDemand: sell.demand,
      originContainerSizes: buy.containerSizes,
      destinationContainerSizes: sell.containerSizes,
      compatibleContainerSizes: boxes.sizes,
      usesAutoload: autoloadOnly,
      boxManifest,
      commodityCost: f.commodityCost,
      loadingCost: f.sideFee,
      unloadingCost: f.sideFee,
      handlingCost: f.handlingCost,
      loadingSeconds: sideSeconds,
      unloadingSeconds: sideSeconds,
      handlingSeconds: sideSeconds + sideSeconds,
      investment: f.investment,
      grossProfit: f.grossProfit,
      profit: f.profit,
      roi: f.roi,
      updatedAt: pairing.reportTime(b) < pairing.reportTime(s) ? buy.updatedAt : sell.updatedAt,
    };
  };
  // A route with the same sides and load is the same record, so a card whose
  // route did not change is not drawn again.
  const routeAt = (found: RankedCandidates, place: number): TradeRoute => {
    const b = found.buy[place];
    const s = found.sell[place];
    const cargoScu = found.cargoScu[place];
    if (!reuseRecords) return build(b, s, cargoScu);
    const key = b * sideRow.length + s;
    const kept = pairing.records.get(key);
    if (kept && kept.cargoScu === cargoScu && kept.usesAutoload === autoloadOnly) return kept;
    if (pairing.records.size >= keptRecords) pairing.records.clear();
    const route = build(b, s, cargoScu);
    pairing.records.set(key, route);
    return route;
  };

  return { pairs, run, routeAt };
}

// Sent back as the first page of a ranking: the Trade Routes view shows 40.
const firstPageSize = 40;

// The routes of one search, ranked. The count and the best `head` come from one
// pass; a longer page runs the search again rather than keep every route.
export function rankTradeRoutes(
  snapshot: TradeMarketSnapshot,
  criteria: TradeRouteCriteria,
  sort: string,
  head = firstPageSize,
): RankedTradeRoutes {
  const search = prepareSearch(snapshot, criteria, sort, true);
  if (!search) return noRoutes;
  const top = new BestRoutes(head);
  search.run(top);
  const count = top.count;
  const collect = (wanted: number): RankedCandidates => {
    if (wanted <= top.capacity) return top;
    const found = wanted < count && wanted <= 4096 ? new BestRoutes(wanted) : new AllRoutes(search.pairs);
    search.run(found);
    return found;
  };
  // The longest head built so far: "Show more routes" extends it.
  let shown: TradeRoute[] = [];
  return {
    count,
    first(n) {
      const wanted = Math.min(Math.max(0, Math.floor(n)), count);
      if (wanted > shown.length) {
        const found = collect(wanted);
        // the order is total, so the routes already built keep their places
        const built = shown;
        shown = Array.from(found.best(wanted), (place, i) => built[i] ?? search.routeAt(found, place));
      }
      return shown.slice(0, wanted);
    },
  };
}

// Every route of the search, sorted; `rankTradeRoutes` is the cheaper way to a
// page of them.
export function findTradeRoutes(snapshot: TradeMarketSnapshot, criteria: TradeRouteCriteria, sort: string): TradeRoute[] {
  const search = prepareSearch(snapshot, criteria, sort, false);
  if (!search) return [];
  const all = new AllRoutes(search.pairs);
  search.run(all);
  return Array.from(all.best(all.count), (place) => search.routeAt(all, place));
}
