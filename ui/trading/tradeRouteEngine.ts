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

interface MarketSide {
  row: CommodityPrice;
  terminal: MarketTerminal;
  // the row's box sizes as a number shared by every row with the same list
  sizesId: number;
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
  let load = boxes.loads.get(cargoScu);
  if (!load) {
    const manifest = Object.freeze(splitIntoBoxes(cargoScu, boxes.sizes).map((box) => Object.freeze(box)));
    load = { manifest, seconds: autoloadOnly ? autoloadSeconds(manifest) : manualHandlingSeconds(manifest) };
    boxes.loads.set(cargoScu, load);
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

function settle(buyPrice: number, sellPrice: number, cargoScu: number, autoloadOnly: boolean, out: Settlement): Settlement {
  const sideFee = autoloadOnly ? autoloadFixedFee + autoloadFeePerScu * cargoScu : 0;
  out.sideFee = sideFee;
  out.unitProfit = sellPrice - buyPrice;
  out.commodityCost = cargoScu * buyPrice;
  out.investment = out.commodityCost + sideFee;
  out.grossProfit = cargoScu * out.unitProfit;
  out.handlingCost = sideFee + sideFee;
  out.profit = out.grossProfit - out.handlingCost;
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
function reportTimes(sides: readonly MarketSide[]): (side: number) => number {
  const times = new Float64Array(sides.length).fill(Number.NEGATIVE_INFINITY);
  return (side) => {
    if (times[side] === Number.NEGATIVE_INFINITY) times[side] = Date.parse(sides[side].row.updatedAt);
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

// One search over the market: the pairing, run as often as a page needs, and
// the record of a found route.
interface RouteSearch {
  // buy and sell rows to pair, an upper bound of the routes
  pairs: number;
  run(sink: RouteSink): void;
  routeAt(found: RankedCandidates, place: number): TradeRoute;
}

// Every profitable route of whole shared boxes, found in buy-row, then
// sell-row order, with the keys of `sort` (any other key sorts by profit).
function prepareSearch(snapshot: TradeMarketSnapshot, criteria: TradeRouteCriteria, sort: string): RouteSearch | null {
  const { cargoCapacity, funds, autoloadOnly, cargoAccessMode } = criteria;
  if (!(cargoCapacity > 0)) return null;
  const terminals = new Map<number, MarketTerminal>();
  for (const terminal of snapshot.terminals) terminals.set(terminal.id, terminal);

  const buys: MarketSide[] = [];
  const sells: MarketSide[] = [];
  // places in `sells` by commodity, in snapshot order
  const sellsOf = new Map<number, number[]>();
  const sizeLists: (readonly number[])[] = [];
  const sizeListIds = new Map<string, number>();
  const side = (row: CommodityPrice, terminal: MarketTerminal): MarketSide => {
    const key = row.containerSizes.join(',');
    let sizesId = sizeListIds.get(key);
    if (sizesId === undefined) {
      sizesId = sizeLists.push(row.containerSizes) - 1;
      sizeListIds.set(key, sizesId);
    }
    return { row, terminal, sizesId };
  };
  for (const row of snapshot.prices) {
    const terminal = terminals.get(row.terminalId);
    if (!terminal) continue;
    if (
      row.buyPrice > 0 &&
      row.supply > 0 &&
      terminalMatchesFilter(terminal, criteria.originSystemId, criteria.originTerminalId, autoloadOnly, cargoAccessMode)
    ) {
      buys.push(side(row, terminal));
    }
    if (
      row.sellPrice > 0 &&
      row.demand > 0 &&
      terminalMatchesFilter(terminal, criteria.destinationSystemId, criteria.destinationTerminalId, autoloadOnly, cargoAccessMode)
    ) {
      const place = sells.push(side(row, terminal)) - 1;
      const group = sellsOf.get(row.commodityId);
      if (group) group.push(place);
      else sellsOf.set(row.commodityId, [place]);
    }
  }

  // The sell rows as columns, each commodity's rows side by side in snapshot
  // order: the pairing below reads only these.
  const sellPlace = new Int32Array(sells.length);
  const sellTerminal = new Float64Array(sells.length);
  const sellPrice = new Float64Array(sells.length);
  const sellDemand = new Float64Array(sells.length);
  const sellSizes = new Int32Array(sells.length);
  // by commodity: [first, end) in the columns
  const sellRange = new Map<number, { first: number; end: number }>();
  let column = 0;
  for (const [commodityId, places] of sellsOf) {
    sellRange.set(commodityId, { first: column, end: column + places.length });
    for (const place of places) {
      const { row, terminal, sizesId } = sells[place];
      sellPlace[column] = place;
      sellTerminal[column] = terminal.id;
      sellPrice[column] = row.sellPrice;
      sellDemand[column] = row.demand;
      sellSizes[column] = sizesId;
      column++;
    }
  }
  let pairs = 0;
  for (const buy of buys) {
    const range = sellRange.get(buy.row.commodityId);
    if (range) pairs += range.end - range.first;
  }

  const shared = new SharedBoxTable(sizeLists);
  const keys = sortKeysOf(sort);
  const figures = noSettlement();
  const run = (sink: RouteSink) => {
    for (let b = 0; b < buys.length; b++) {
      const buy = buys[b];
      const range = sellRange.get(buy.row.commodityId);
      if (!range) continue;
      const { buyPrice, supply } = buy.row;
      const origin = buy.terminal.id;
      const originSizes = buy.sizesId;
      const affordable = affordableUnits(funds, buyPrice, autoloadOnly);
      for (let s = range.first; s < range.end; s++) {
        // one id is one terminal: the index above keeps one record per id
        if (sellTerminal[s] === origin) continue;
        const price = sellPrice[s];
        if (!(price > buyPrice)) continue;
        const boxes = shared.get(originSizes, sellSizes[s]);
        if (boxes === null) continue;
        const units = Math.floor(Math.min(cargoCapacity, supply, sellDemand[s], affordable));
        const cargoScu = Math.floor(units / boxes.smallest) * boxes.smallest;
        if (!(cargoScu > 0)) continue;
        if (settle(buyPrice, price, cargoScu, autoloadOnly, figures).profit <= 0) continue;
        sink.add(b, sellPlace[s], cargoScu, keys.primary(figures, cargoScu), keys.secondary(figures));
      }
    }
  };

  const buyTime = reportTimes(buys);
  const sellTime = reportTimes(sells);
  const routeAt = (found: RankedCandidates, place: number): TradeRoute => {
    const buy = buys[found.buy[place]];
    const sell = sells[found.sell[place]];
    const cargoScu = found.cargoScu[place];
    const boxes = shared.get(buy.sizesId, sell.sizesId) as SharedBoxes;
    const { manifest: boxManifest, seconds: sideSeconds } = loadOf(boxes, cargoScu, autoloadOnly);
    const f = settle(buy.row.buyPrice, sell.row.sellPrice, cargoScu, autoloadOnly, figures);
    return {
      id: `${buy.terminal.id}-${sell.terminal.id}-${buy.row.commodityId}`,
      commodityId: buy.row.commodityId,
      commodityName: buy.row.commodityName,
      origin: buy.terminal,
      destination: sell.terminal,
      buyPrice: buy.row.buyPrice,
      sellPrice: sell.row.sellPrice,
      unitProfit: f.unitProfit,
      cargoScu,
      availableSupply: buy.row.supply,
      availableDemand: sell.row.demand,
      originContainerSizes: buy.row.containerSizes,
      destinationContainerSizes: sell.row.containerSizes,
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
      updatedAt: buyTime(found.buy[place]) < sellTime(found.sell[place]) ? buy.row.updatedAt : sell.row.updatedAt,
    };
  };

  return { pairs, run, routeAt };
}

// Sent back as the first page of a ranking: the Trade Routes view shows 40.
const firstPageSize = 40;

// The routes of one search, ranked. The count and the best `head` come from one
// pass; a longer page runs the pairing again rather than keep every route.
export function rankTradeRoutes(
  snapshot: TradeMarketSnapshot,
  criteria: TradeRouteCriteria,
  sort: string,
  head = firstPageSize,
): RankedTradeRoutes {
  const search = prepareSearch(snapshot, criteria, sort);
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
  const search = prepareSearch(snapshot, criteria, sort);
  if (!search) return [];
  const all = new AllRoutes(search.pairs);
  search.run(all);
  return Array.from(all.best(all.count), (place) => search.routeAt(all, place));
}
