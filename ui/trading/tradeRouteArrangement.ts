// A market snapshot arranged for the packed route search: made once per
// snapshot, shared by every search over it (any ship, funds, places, loading or
// sort). The layout:
// - A side is a price row's place in the snapshot's `prices`. The side columns
//   (`sideTerminal`, `sideSizes`) hold an entry for every row; only those of
//   rows that buy or sell are ever read.
// - A place is a terminal's index in the snapshot's `terminals`; of records
//   with one id the last stands. A row whose terminal is not there buys and
//   sells nothing.
// - Box-size lists are numbered from 0 in the order they first appear; rows with
//   the same list (the same array, or equal sizes in the same order) share its
//   number. Cell `o * listCount + d` of `shared` holds the boxes lists o and d
//   share (null: none) and the same cell of `smallestShared` their smallest size
//   (0: none). A snapshot of more than `packedSizeListLimit` lists is not
//   arranged: the plain search serves it.
// - A group is a commodity, numbered in the order it first appears. The buy
//   sides are listed in snapshot order with their group; group g's sell sides
//   lie in `sellSide` from `groupFirst[g]` to `groupFirst[g + 1]`, in snapshot order.
// - `openSells` lays out the sell sides at one search's destinations the same
//   way, as columns of their own.
// Module state: the last snapshot's arrangement is kept, and with it the records
// of the routes shown from it.
import { keepLast } from '../frame/keepLast';
import type { CommodityPrice, MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';
import { loadOf, sharedSizes, type Load, type TradeRoute } from './tradeRouteRules';

// Real markets hold a handful of lists; the table of pairs is this squared.
export const packedSizeListLimit = 64;

// The boxes two lists share and the loads of each cargo size in them, worked
// out once: a big market repeats a few lists over thousands of rows.
export interface SharedBoxes {
  sizes: readonly number[];
  smallest: number;
  loads: Map<number, Load>;
}

export interface Arrangement {
  sideRow: readonly CommodityPrice[];
  sideTerminal: Int32Array;
  sideSizes: Int32Array;
  terminals: readonly MarketTerminal[];
  buys: Int32Array;
  buyGroup: Int32Array;
  sellSide: Int32Array;
  groupFirst: Int32Array;
  listCount: number;
  shared: readonly (SharedBoxes | null)[];
  smallestShared: Float64Array;
  // a side's report time (ms), parsed on first use: only shown routes need it
  reportTime: (side: number) => number;
  // records of shown routes by their two sides, for the search to hand out again
  records: Map<number, TradeRoute>;
}

// The arrangement of the last snapshot asked for; null past the packed bounds.
export const arrangementOf: (snapshot: TradeMarketSnapshot) => Arrangement | null = keepLast(arrange);

// The load of a cargo size in shared boxes, frozen: routes share it.
export function sharedLoad(boxes: SharedBoxes, cargoScu: number, autoloadOnly: boolean): Load {
  // searches with and without automated loading share the table: their seconds differ
  const key = autoloadOnly ? -cargoScu : cargoScu;
  let load = boxes.loads.get(key);
  if (!load) {
    const { manifest, seconds } = loadOf(cargoScu, boxes.sizes, autoloadOnly);
    load = { manifest: Object.freeze(manifest.map((box) => Object.freeze(box))), seconds };
    boxes.loads.set(key, load);
  }
  return load;
}

function reportTimes(rows: readonly CommodityPrice[]): (side: number) => number {
  const times = new Float64Array(rows.length).fill(Number.NEGATIVE_INFINITY);
  return (side) => {
    if (times[side] === Number.NEGATIVE_INFINITY) times[side] = Date.parse(rows[side].updatedAt);
    return times[side];
  };
}

// The number of a row's list, or -1 once there would be more than the limit.
// Rows of a built snapshot share their list, so it is found by itself first.
function sizeListId(lists: (readonly number[])[], byList: Map<readonly number[], number>, sizes: readonly number[]): number {
  const known = byList.get(sizes);
  if (known !== undefined) return known;
  let id = -1;
  for (let i = 0; i < lists.length && id < 0; i++) if (sameSizes(lists[i], sizes)) id = i;
  if (id < 0) {
    if (lists.length === packedSizeListLimit) return -1;
    id = lists.push(sizes) - 1;
  }
  byList.set(sizes, id);
  return id;
}

function sameSizes(a: readonly number[], b: readonly number[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function sharedTable(lists: readonly (readonly number[])[]): { shared: (SharedBoxes | null)[]; smallestShared: Float64Array } {
  const count = lists.length;
  const shared: (SharedBoxes | null)[] = new Array(count * count);
  const smallestShared = new Float64Array(count * count);
  for (let o = 0; o < count; o++) {
    for (let d = 0; d < count; d++) {
      const sizes = sharedSizes(lists[o], lists[d]);
      const smallest = Math.min(...sizes);
      shared[o * count + d] = sizes.length > 0 ? { sizes: Object.freeze(sizes), smallest, loads: new Map() } : null;
      smallestShared[o * count + d] = sizes.length > 0 ? smallest : 0;
    }
  }
  return { shared, smallestShared };
}

// Plain counted loops over typed arrays: the first arrangement of a snapshot
// runs before the script engine has optimised anything, where iterators,
// callbacks and growing arrays cost most of its time.
function arrange(snapshot: TradeMarketSnapshot): Arrangement | null {
  const { terminals, prices } = snapshot;
  const rows = prices.length;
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
  for (let side = 0; side < rows; side++) {
    const row = prices[side];
    const place = placeOf.get(row.terminalId);
    if (place === undefined) continue;
    const buying = row.buyPrice > 0 && row.supply > 0;
    const selling = row.sellPrice > 0 && row.demand > 0;
    if (!buying && !selling) continue;
    const sizes = sizeListId(sizeLists, sizeListIds, row.containerSizes);
    if (sizes < 0) return null;
    let group = groupOf.get(row.commodityId);
    if (group === undefined) {
      group = groupSells.push(0) - 1;
      groupOf.set(row.commodityId, group);
    }
    sideTerminal[side] = place;
    sideSizes[side] = sizes;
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
    listCount: sizeLists.length,
    ...sharedTable(sizeLists),
    reportTime: reportTimes(prices),
    records: new Map(),
  };
}

// The sell sides at one search's destinations, by group as in the arrangement:
// group g's from first[g] to first[g + 1], each with its place, price, demand
// and list number.
export interface OpenSells {
  first: Int32Array;
  side: Int32Array;
  place: Int32Array;
  price: Float64Array;
  demand: Float64Array;
  sizes: Int32Array;
}

export function openSells(arrangement: Arrangement, destinations: Uint8Array): OpenSells {
  const { sideRow, sideTerminal, sideSizes, sellSide, groupFirst } = arrangement;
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
