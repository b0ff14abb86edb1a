// The ranked routes of one search over a market snapshot: their count at once,
// route records only for the places a page asks for (a wide search finds
// hundreds of thousands; the view shows 40 at a time). The packed search runs
// over the snapshot's arrangement (tradeRouteArrangement.ts); a market past its
// bounds gets the plain search (tradeRoutePlainSearch.ts), whose results are
// the same. Module state: the records of shown routes are kept with the last
// snapshot's arrangement, so a later search hands out the same record for a
// route whose sides and load did not change, and its card is not drawn again.
import { AllRoutes, BestRoutes, type RankedCandidates, type RouteSink } from './routeCandidates';
import type { TradeMarketSnapshot } from './tradeMarketClient';
import { arrangementOf, openSells, sharedLoad, type Arrangement, type OpenSells, type SharedBoxes } from './tradeRouteArrangement';
import { plainTradeRoutes } from './tradeRoutePlainSearch';
import {
  affordableUnits,
  loadProfit,
  noMoney,
  routeRecord,
  settleLoad,
  sideFeeOf,
  terminalMatchesFilter,
  type LoadMoney,
  type TradeRoute,
  type TradeRouteCriteria,
  type TradeRouteSort,
} from './tradeRouteRules';

export interface RankedTradeRoutes {
  readonly count: number;
  // The first `n` routes (all of them when n is above the count).
  first(n: number): TradeRoute[];
}

const noRoutes: RankedTradeRoutes = Object.freeze({ count: 0, first: () => [] });

// Sent back as the first page of a ranking: the Trade Routes view shows 40.
const firstPageSize = 40;
// A longer page than this keeps every route rather than a heap of the best.
const longestKeptHead = 4096;
// Shown records kept for reuse at most; past it they are made anew.
const keptRecords = 4096;

interface SortKeys {
  primary(money: LoadMoney, cargoScu: number): number;
  secondary(money: LoadMoney): number;
}

// Both keys descending; any other key sorts by profit.
const sortKeys: Readonly<Record<TradeRouteSort, SortKeys>> = {
  profit: { primary: (m) => m.profit, secondary: (m) => m.roi },
  roi: { primary: (m) => m.roi, secondary: (m) => m.profit },
  'unit-profit': { primary: (m) => m.unitProfit, secondary: (m) => m.profit },
  cargo: { primary: (_, cargoScu) => cargoScu, secondary: (m) => m.profit },
};

function sortKeysOf(sort: string): SortKeys {
  return Object.hasOwn(sortKeys, sort) ? sortKeys[sort as TradeRouteSort] : sortKeys.profit;
}

// One search's places and destinations' sell sides over an arrangement, run as
// often as a page needs.
class PackedSearch {
  // the pairs to check, an upper bound of the routes
  readonly pairs: number;
  private readonly origins: Uint8Array;
  private readonly sells: OpenSells;
  private readonly keys: SortKeys;

  constructor(
    private readonly arrangement: Arrangement,
    private readonly criteria: TradeRouteCriteria,
    sort: string,
  ) {
    const { terminals, buys, buyGroup, sideTerminal } = arrangement;
    const allowed = (systemId: number | null, terminalId: number | null) => {
      const places = new Uint8Array(terminals.length);
      for (let place = 0; place < terminals.length; place++)
        if (terminalMatchesFilter(terminals[place], systemId, terminalId, criteria.autoloadOnly, criteria.cargoAccessMode)) places[place] = 1;
      return places;
    };
    this.origins = allowed(criteria.originSystemId, criteria.originTerminalId);
    this.sells = openSells(arrangement, allowed(criteria.destinationSystemId, criteria.destinationTerminalId));
    const { first } = this.sells;
    let pairs = 0;
    for (let i = 0; i < buys.length; i++) if (this.origins[sideTerminal[buys[i]]]) pairs += first[buyGroup[i] + 1] - first[buyGroup[i]];
    this.pairs = pairs;
    this.keys = sortKeysOf(sort);
  }

  // Every profitable route of whole shared boxes into the sink, in buy-row,
  // then sell-row order.
  run(sink: RouteSink): void {
    const { sideRow, sideTerminal, sideSizes, buys, buyGroup, listCount, smallestShared } = this.arrangement;
    const { first, side: sellSide, place: sellPlace, price: sellPrice, demand: sellDemand, sizes: sellSizes } = this.sells;
    const { cargoCapacity, funds, autoloadOnly } = this.criteria;
    const { origins, keys } = this;
    // imports as locals: a module runner reads an import through a getter each time
    const [unitsFor, feeFor, profitOf, settle] = [affordableUnits, sideFeeOf, loadProfit, settleLoad];
    // by profit, a load's profit alone tells whether the sink could keep it
    const byProfit = keys === sortKeys.profit;
    const money = noMoney();
    let passed = 0;
    for (let i = 0; i < buys.length; i++) {
      const b = buys[i];
      const origin = sideTerminal[b];
      if (!origins[origin]) continue;
      const { buyPrice, supply } = sideRow[b];
      const originRow = sideSizes[b] * listCount;
      // the most one load may hold before the destination's demand
      const most = Math.min(cargoCapacity, supply, unitsFor(funds, buyPrice, autoloadOnly));
      const group = buyGroup[i];
      const end = first[group + 1];
      for (let c = first[group]; c < end; c++) {
        if (sellPlace[c] === origin) continue;
        const price = sellPrice[c];
        if (!(price > buyPrice)) continue;
        const step = smallestShared[originRow + sellSizes[c]];
        if (step === 0) continue;
        const demand = sellDemand[c];
        const cargoScu = Math.floor(Math.floor(demand < most ? demand : most) / step) * step;
        if (!(cargoScu > 0)) continue;
        const profit = profitOf(price - buyPrice, cargoScu, feeFor(cargoScu, autoloadOnly));
        if (profit <= 0) continue;
        if (byProfit && profit < sink.floor) {
          passed++;
          continue;
        }
        settle(buyPrice, price, cargoScu, autoloadOnly, money);
        sink.add(b, sellSide[c], cargoScu, keys.primary(money, cargoScu), keys.secondary(money));
      }
    }
    sink.pass(passed);
  }

  // The record of a found route. With `reuse`, a route with the same sides
  // and load as one handed out before is that record.
  routeAt(found: RankedCandidates, place: number, reuse: boolean): TradeRoute {
    const b = found.buy[place];
    const s = found.sell[place];
    const cargoScu = found.cargoScu[place];
    if (!reuse) return this.build(b, s, cargoScu);
    const { records, sideRow } = this.arrangement;
    const key = b * sideRow.length + s;
    const kept = records.get(key);
    if (kept && kept.cargoScu === cargoScu && kept.usesAutoload === this.criteria.autoloadOnly) return kept;
    if (records.size >= keptRecords) records.clear();
    const route = this.build(b, s, cargoScu);
    records.set(key, route);
    return route;
  }

  private build(b: number, s: number, cargoScu: number): TradeRoute {
    const { sideRow, sideTerminal, sideSizes, terminals, listCount, shared, reportTime } = this.arrangement;
    const { autoloadOnly } = this.criteria;
    const buy = sideRow[b];
    const sell = sideRow[s];
    const boxes = shared[sideSizes[b] * listCount + sideSizes[s]] as SharedBoxes;
    return routeRecord({
      buy,
      sell,
      origin: terminals[sideTerminal[b]],
      destination: terminals[sideTerminal[s]],
      cargoScu,
      compatible: boxes.sizes,
      load: sharedLoad(boxes, cargoScu, autoloadOnly),
      money: settleLoad(buy.buyPrice, sell.sellPrice, cargoScu, autoloadOnly),
      autoloadOnly,
      buyTime: reportTime(b),
      sellTime: reportTime(s),
    });
  }
}

function plainRanking(routes: TradeRoute[]): RankedTradeRoutes {
  return { count: routes.length, first: (n) => routes.slice(0, Math.max(0, Math.floor(n))) };
}

// The routes of one search, ranked. The count and the best `head` come from one
// pass; a longer page runs the search again rather than keep every route.
export function rankTradeRoutes(
  snapshot: TradeMarketSnapshot,
  criteria: TradeRouteCriteria,
  sort: string,
  head = firstPageSize,
): RankedTradeRoutes {
  if (!(criteria.cargoCapacity > 0)) return noRoutes;
  const arrangement = arrangementOf(snapshot);
  if (!arrangement) return plainRanking(plainTradeRoutes(snapshot, criteria, sort));
  const search = new PackedSearch(arrangement, criteria, sort);
  const top = new BestRoutes(head);
  search.run(top);
  const count = top.count;
  const collect = (wanted: number): RankedCandidates => {
    if (wanted <= top.capacity) return top;
    const found = wanted < count && wanted <= longestKeptHead ? new BestRoutes(wanted) : new AllRoutes(search.pairs);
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
        shown = Array.from(found.best(wanted), (place, i) => built[i] ?? search.routeAt(found, place, true));
      }
      return shown.slice(0, wanted);
    },
  };
}

// Every route of the search, sorted; `rankTradeRoutes` is the cheaper way to a
// page of them.
export function findTradeRoutes(snapshot: TradeMarketSnapshot, criteria: TradeRouteCriteria, sort: string): TradeRoute[] {
  if (!(criteria.cargoCapacity > 0)) return [];
  const arrangement = arrangementOf(snapshot);
  if (!arrangement) return plainTradeRoutes(snapshot, criteria, sort);
  const search = new PackedSearch(arrangement, criteria, sort);
  const all = new AllRoutes(search.pairs);
  search.run(all);
  return Array.from(all.best(all.count), (place) => search.routeAt(all, place, false));
}
