// The route search as the rules read, step by step: the model the packed search
// is tested against, and the search of a market past the packed bounds. Every
// buy row meets every sell row of its commodity; every route is built, then
// all are sorted. No state between calls.
import type { CommodityPrice, MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';
import {
  affordableUnits,
  loadOf,
  routeRecord,
  settleLoad,
  sharedSizes,
  terminalMatchesFilter,
  type TradeRoute,
  type TradeRouteCriteria,
} from './tradeRouteRules';

type RouteKey = 'profit' | 'roi' | 'unitProfit' | 'cargoScu';

// The two keys of each sort, both descending; any other sort is by profit.
const sortFields: Readonly<Record<string, readonly [RouteKey, RouteKey]>> = {
  profit: ['profit', 'roi'],
  roi: ['roi', 'profit'],
  'unit-profit': ['unitProfit', 'profit'],
  cargo: ['cargoScu', 'profit'],
};

export function plainTradeRoutes(snapshot: TradeMarketSnapshot, criteria: TradeRouteCriteria, sort: string): TradeRoute[] {
  const c = criteria;
  if (!(c.cargoCapacity > 0)) return [];
  const terminals = new Map<number, MarketTerminal>();
  for (const terminal of snapshot.terminals) terminals.set(terminal.id, terminal);
  const allows = (terminal: MarketTerminal, systemId: number | null, terminalId: number | null) =>
    terminalMatchesFilter(terminal, systemId, terminalId, c.autoloadOnly, c.cargoAccessMode);

  const buys: CommodityPrice[] = [];
  const sellsOf = new Map<number, CommodityPrice[]>();
  for (const row of snapshot.prices) {
    const terminal = terminals.get(row.terminalId);
    if (!terminal) continue;
    if (row.buyPrice > 0 && row.supply > 0 && allows(terminal, c.originSystemId, c.originTerminalId)) buys.push(row);
    if (row.sellPrice > 0 && row.demand > 0 && allows(terminal, c.destinationSystemId, c.destinationTerminalId)) {
      const sells = sellsOf.get(row.commodityId);
      if (sells) sells.push(row);
      else sellsOf.set(row.commodityId, [row]);
    }
  }

  const routes: TradeRoute[] = [];
  for (const buy of buys) {
    const origin = terminals.get(buy.terminalId) as MarketTerminal;
    for (const sell of sellsOf.get(buy.commodityId) ?? []) {
      const destination = terminals.get(sell.terminalId) as MarketTerminal;
      if (destination === origin) continue;
      if (!(sell.sellPrice > buy.buyPrice)) continue;
      const compatible = sharedSizes(buy.containerSizes, sell.containerSizes);
      if (compatible.length === 0) continue;
      const affordable = affordableUnits(c.funds, buy.buyPrice, c.autoloadOnly);
      const units = Math.floor(Math.min(c.cargoCapacity, buy.supply, sell.demand, affordable));
      const smallest = Math.min(...compatible);
      const cargoScu = Math.floor(units / smallest) * smallest;
      if (!(cargoScu > 0)) continue;
      const load = loadOf(cargoScu, compatible, c.autoloadOnly);
      const money = settleLoad(buy.buyPrice, sell.sellPrice, cargoScu, c.autoloadOnly);
      if (!(money.profit > 0)) continue;
      const [buyTime, sellTime] = [Date.parse(buy.updatedAt), Date.parse(sell.updatedAt)];
      routes.push(routeRecord({ buy, sell, origin, destination, cargoScu, compatible, load, money, autoloadOnly: c.autoloadOnly, buyTime, sellTime }));
    }
  }
  // a stable sort: routes that tie on both keys keep the order found
  const [first, second] = Object.hasOwn(sortFields, sort) ? sortFields[sort] : sortFields.profit;
  return routes.sort((a, b) => b[first] - a[first] || b[second] - a[second]);
}
