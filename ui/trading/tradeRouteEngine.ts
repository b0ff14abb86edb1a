// One-leg trade routes over the market snapshot: which terminals a ship can
// use, what a load costs and takes to handle, and how far the leg is when the
// real distance is not known yet. Pure: no request, no storage, no clock.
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

type RouteOrder = (a: TradeRoute, b: TradeRoute) => number;

// Descending on both keys.
const routeOrders: Readonly<Record<TradeRouteSort, RouteOrder>> = {
  profit: (a, b) => b.profit - a.profit || b.roi - a.roi,
  roi: (a, b) => b.roi - a.roi || b.profit - a.profit,
  'unit-profit': (a, b) => b.unitProfit - a.unitProfit || b.profit - a.profit,
  cargo: (a, b) => b.cargoScu - a.cargoScu || b.profit - a.profit,
};

function routeOrder(sort: string): RouteOrder {
  return Object.hasOwn(routeOrders, sort) ? routeOrders[sort as TradeRouteSort] : routeOrders.profit;
}

interface MarketSide {
  row: CommodityPrice;
  terminal: MarketTerminal;
  // ms of `updatedAt`, parsed once
  time: number;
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

// Every profitable route of whole shared boxes, sorted by `sort` (any other
// key sorts by profit); ties keep buy-row, then sell-row order.
export function findTradeRoutes(snapshot: TradeMarketSnapshot, criteria: TradeRouteCriteria, sort: string): TradeRoute[] {
  const { cargoCapacity, funds, autoloadOnly, cargoAccessMode } = criteria;
  if (!(cargoCapacity > 0)) return [];
  const terminals = new Map<number, MarketTerminal>();
  for (const terminal of snapshot.terminals) terminals.set(terminal.id, terminal);

  const buys: MarketSide[] = [];
  // sell rows by commodity, in snapshot order
  const sells = new Map<number, MarketSide[]>();
  const sizeLists: (readonly number[])[] = [];
  const sizeListIds = new Map<string, number>();
  const side = (row: CommodityPrice, terminal: MarketTerminal): MarketSide => {
    const key = row.containerSizes.join(',');
    let sizesId = sizeListIds.get(key);
    if (sizesId === undefined) {
      sizesId = sizeLists.push(row.containerSizes) - 1;
      sizeListIds.set(key, sizesId);
    }
    return { row, terminal, time: Date.parse(row.updatedAt), sizesId };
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
      const group = sells.get(row.commodityId);
      if (group) group.push(side(row, terminal));
      else sells.set(row.commodityId, [side(row, terminal)]);
    }
  }

  // by origin list id × list count + destination list id
  const shared = new Map<number, SharedBoxes | null>();
  const routes: TradeRoute[] = [];
  for (const buy of buys) {
    const group = sells.get(buy.row.commodityId);
    if (!group) continue;
    const { buyPrice, supply, containerSizes: originSizes } = buy.row;
    const affordable = affordableUnits(funds, buyPrice, autoloadOnly);
    for (const sell of group) {
      if (sell.terminal === buy.terminal) continue;
      const { sellPrice, demand, containerSizes: destinationSizes } = sell.row;
      if (!(sellPrice > buyPrice)) continue;
      const pair = buy.sizesId * sizeLists.length + sell.sizesId;
      let boxes = shared.get(pair);
      if (boxes === undefined) {
        boxes = sharedBoxes(originSizes, destinationSizes);
        shared.set(pair, boxes);
      }
      if (boxes === null) continue;
      const units = Math.floor(Math.min(cargoCapacity, supply, demand, affordable));
      const cargoScu = Math.floor(units / boxes.smallest) * boxes.smallest;
      if (!(cargoScu > 0)) continue;
      const { manifest: boxManifest, seconds: sideSeconds } = loadOf(boxes, cargoScu, autoloadOnly);
      const sideFee = autoloadOnly ? autoloadFixedFee + autoloadFeePerScu * cargoScu : 0;
      const unitProfit = sellPrice - buyPrice;
      const commodityCost = cargoScu * buyPrice;
      const investment = commodityCost + sideFee;
      const grossProfit = cargoScu * unitProfit;
      const handlingCost = sideFee + sideFee;
      const profit = grossProfit - handlingCost;
      if (profit <= 0) continue;
      routes.push({
        id: `${buy.terminal.id}-${sell.terminal.id}-${buy.row.commodityId}`,
        commodityId: buy.row.commodityId,
        commodityName: buy.row.commodityName,
        origin: buy.terminal,
        destination: sell.terminal,
        buyPrice,
        sellPrice,
        unitProfit,
        cargoScu,
        availableSupply: supply,
        availableDemand: demand,
        originContainerSizes: originSizes,
        destinationContainerSizes: destinationSizes,
        compatibleContainerSizes: boxes.sizes,
        usesAutoload: autoloadOnly,
        boxManifest,
        commodityCost,
        loadingCost: sideFee,
        unloadingCost: sideFee,
        handlingCost,
        loadingSeconds: sideSeconds,
        unloadingSeconds: sideSeconds,
        handlingSeconds: sideSeconds + sideSeconds,
        investment,
        grossProfit,
        profit,
        roi: investment > 0 ? (profit / investment) * 100 : 0,
        updatedAt: buy.time < sell.time ? buy.row.updatedAt : sell.row.updatedAt,
      });
    }
  }
  return routes.sort(routeOrder(sort));
}
