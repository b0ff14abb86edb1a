// The rules of a one-leg trade route, one row pair at a time: which terminals a
// ship can use, what a load holds, costs and takes to handle, the record of a
// route, and how far the leg is when the real distance is not known yet. Plain
// functions: no request, no storage, no clock, no state between calls.
import type { CommodityPrice, MarketTerminal } from './tradeMarketClient';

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

// A criterion as typed into the planner (funds, an id): blank, not a finite
// number, or negative is none.
export function readCriterion(text: string): number | null {
  if (!text.trim()) return null;
  const value = Number(text);
  return Number.isFinite(value) && value >= 0 ? value : null;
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

// s per box of a size (SCU) under automated loading; other sizes take
// `autoloadSecondsPerScu` per SCU of the box.
export const autoloadSecondsPerScu = 4;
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
  for (const { size, count } of manifest) seconds += count * (autoloadSecondsPerBox.get(size) ?? size * autoloadSecondsPerScu);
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

// The sizes both lists hold, in the origin's order: the boxes a route may use.
export function sharedSizes(originSizes: readonly number[], destinationSizes: readonly number[]): number[] {
  const sizes: number[] = [];
  for (const size of originSizes) if (destinationSizes.includes(size)) sizes.push(size);
  return sizes;
}

// One load of a cargo size in shared boxes: the manifest and one side's seconds.
export interface Load {
  manifest: readonly BoxCount[];
  seconds: number;
}

export function loadOf(cargoScu: number, sizes: readonly number[], autoloadOnly: boolean): Load {
  const manifest = splitIntoBoxes(cargoScu, sizes);
  return { manifest, seconds: autoloadOnly ? autoloadSeconds(manifest) : manualHandlingSeconds(manifest) };
}

// The money of one load (aUEC; roi in percent).
export interface LoadMoney {
  // the fee of each side, paid at loading and again at unloading
  sideFee: number;
  unitProfit: number;
  commodityCost: number;
  investment: number;
  grossProfit: number;
  handlingCost: number;
  profit: number;
  roi: number;
}

export function sideFeeOf(cargoScu: number, autoloadOnly: boolean): number {
  return autoloadOnly ? autoloadFixedFee + autoloadFeePerScu * cargoScu : 0;
}

// A load's profit by itself, the same figure `settleLoad` gives: a search may
// check it before it settles the rest.
export function loadProfit(unitProfit: number, cargoScu: number, sideFee: number): number {
  return cargoScu * unitProfit - (sideFee + sideFee);
}

// Only the loading fee is paid up front; the unloading fee comes out of the sale.
// `out` lets a search that settles many loads reuse one record.
export function settleLoad(
  buyPrice: number,
  sellPrice: number,
  cargoScu: number,
  autoloadOnly: boolean,
  out: LoadMoney = noMoney(),
): LoadMoney {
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

export const noMoney = (): LoadMoney => ({
  sideFee: 0,
  unitProfit: 0,
  commodityCost: 0,
  investment: 0,
  grossProfit: 0,
  handlingCost: 0,
  profit: 0,
  roi: 0,
});

// What a route is made of once its load is known.
export interface RouteParts {
  buy: CommodityPrice;
  sell: CommodityPrice;
  origin: MarketTerminal;
  destination: MarketTerminal;
  cargoScu: number;
  compatible: readonly number[];
  load: Load;
  money: LoadMoney;
  autoloadOnly: boolean;
  // the two rows' report times (ms; NaN when a text does not parse)
  buyTime: number;
  sellTime: number;
}

export function routeRecord(parts: RouteParts): TradeRoute {
  const { buy, sell, origin, destination, cargoScu, load, money } = parts;
  return {
    id: `${origin.id}-${destination.id}-${buy.commodityId}`,
    commodityId: buy.commodityId,
    commodityName: buy.commodityName,
    origin,
    destination,
    buyPrice: buy.buyPrice,
    sellPrice: sell.sellPrice,
    unitProfit: money.unitProfit,
    cargoScu,
    availableSupply: buy.supply,
    availableDemand: sell.demand,
    originContainerSizes: buy.containerSizes,
    destinationContainerSizes: sell.containerSizes,
    compatibleContainerSizes: parts.compatible,
    usesAutoload: parts.autoloadOnly,
    boxManifest: load.manifest,
    commodityCost: money.commodityCost,
    loadingCost: money.sideFee,
    unloadingCost: money.sideFee,
    handlingCost: money.handlingCost,
    loadingSeconds: load.seconds,
    unloadingSeconds: load.seconds,
    handlingSeconds: load.seconds + load.seconds,
    investment: money.investment,
    grossProfit: money.grossProfit,
    profit: money.profit,
    roi: money.roi,
    // the older report: the origin's only when strictly earlier
    updatedAt: parts.buyTime < parts.sellTime ? buy.updatedAt : sell.updatedAt,
  };
}
