// Market records for tests: every field filled, the test's own values on top.
import type { TradeRouteCriteria } from './tradeRouteRules';
import type { CommodityPrice, MarketTerminal } from './tradeMarketClient';

export function testTerminal(
  id: number,
  name: string,
  systemId: number,
  location: string,
  more: Partial<MarketTerminal> = {},
): MarketTerminal {
  return {
    id,
    name,
    systemId,
    systemName: systemId === 1 ? 'Stanton' : 'Pyro',
    location,
    supportsAutoload: false,
    hasDockingPort: false,
    hasLoadingDock: false,
    hasFreightElevator: false,
    maxContainerSize: 0,
    ...more,
  };
}

export function testPrice(
  commodityId: number,
  commodityName: string,
  terminalId: number,
  more: Partial<CommodityPrice> = {},
): CommodityPrice {
  return {
    commodityId,
    commodityName,
    terminalId,
    buyPrice: 0,
    sellPrice: 0,
    supply: 0,
    demand: 0,
    containerSizes: [],
    updatedAt: '2026-03-10T11:00:00.000Z',
    ...more,
  };
}

// Criteria that admit every route of a 96 SCU ship.
export const anyRoute: TradeRouteCriteria = {
  cargoCapacity: 96,
  funds: null,
  originSystemId: null,
  destinationSystemId: null,
  originTerminalId: null,
  destinationTerminalId: null,
  autoloadOnly: false,
  cargoAccessMode: 'standard',
};
