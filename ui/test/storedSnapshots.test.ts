// Snapshots stored by the earlier releases' packing, as literal stored texts:
// they must read back as the same snapshots, and packing those snapshots must
// give the same stored value, so a change to a packed form cannot strand what
// users already have in web storage.
import { beforeEach, describe, expect, it } from 'vitest';
import { componentsSnapshotKey, loadComponentSnapshot, packComponentSnapshot, type ComponentSnapshot } from '../reference/componentsClient';
import { loadShipSnapshot, packShipSnapshot, shipsSnapshotKey, type ShipSnapshot } from '../reference/shipsClient';
import { getCachedTradeMarket, packTradeMarket, tradeMarketKey } from '../trading/storedTradeMarket';
import type { TradeMarketSnapshot } from '../trading/tradeMarketClient';

const fetchedAt = '2026-12-16T10:00:00.000Z';
const shop = (terminal: string, location: string, price: number) => ({ terminal, location, price });

const ships: ShipSnapshot = {
  fetchedAt,
  ships: [
    {
      id: 7, uuid: 'u-7', slug: 'avenger-titan', name: 'Avenger Titan', fullName: 'Aegis Avenger Titan',
      manufacturer: 'Aegis Dynamics', kind: 'Ship', roles: ['Cargo', 'Starter'], isConcept: false,
      cargoCapacity: 8, crewMin: 1, crewMax: 1, mass: 56000.5, length: 22.5, width: 16, height: 6.5, padType: 'S',
      imageUrl: '/ships/7.jpg', fallbackImageUrl: null, pledgeUrl: 'https://robertsspaceindustries.com/pledge/ships/avenger',
      gameVersion: '4.2',
      purchaseLocations: [shop('New Deal', 'Lorville', 785000), shop('Astro Armada', 'Area18', 790000)],
      rentalLocations: [shop('Vantage Rentals', 'Lorville', 12000)],
    },
    {
      id: 9, name: 'Ursa', fullName: 'RSI Ursa Rover', manufacturer: 'Roberts Space Industries', kind: 'Ground Vehicle',
      roles: ['Starter'], isConcept: true, cargoCapacity: 0, crewMin: 1, crewMax: 2, mass: 0, length: 0, width: 0, height: 0,
      padType: null, imageUrl: null, fallbackImageUrl: 'https://d3a1t0pe7zmm0w.cloudfront.net/ursa.jpg', pledgeUrl: null,
      gameVersion: '4.2', purchaseLocations: [], rentalLocations: [shop('Vantage Rentals', 'Lorville', 1500)],
    },
  ],
};

const components: ComponentSnapshot = {
  fetchedAt,
  components: [
    {
      id: 101, uuid: 'c-101', name: 'Bracer', manufacturer: 'Juno Starwerk', section: 'Systems', category: 'Coolers', size: '1',
      gameVersion: '4.2', purchaseLocations: [shop('Cousin Crow’s', 'Orison', 5400), shop('Dumper’s Depot', 'Area18', 5600)],
    },
    {
      id: 102, name: 'Tractor — Mk II', manufacturer: 'Unknown manufacturer', section: 'Utility', category: 'Tractor Beams',
      size: '—', gameVersion: 'Unknown', purchaseLocations: [],
    },
  ],
};

const sizes = Object.freeze([1, 2, 4]);
const terminalFlags = (supportsAutoload: boolean, hasDockingPort: boolean, hasLoadingDock: boolean, hasFreightElevator: boolean) =>
  ({ supportsAutoload, hasDockingPort, hasLoadingDock, hasFreightElevator });
const market: TradeMarketSnapshot = {
  fetchedAt,
  systems: [{ id: 1, name: 'Pyro' }, { id: 2, name: 'Stanton' }],
  terminals: [
    { id: 11, name: 'Ruin Station', systemId: 1, systemName: 'Pyro', location: 'Ruin Station, Pyro VI', ...terminalFlags(false, true, false, true), maxContainerSize: 32 },
    { id: 12, name: 'Brio’s Breaker Yard', systemId: 2, systemName: 'Stanton', location: 'Daymar', ...terminalFlags(true, false, true, false), maxContainerSize: 0 },
  ],
  prices: [
    { commodityId: 5, commodityName: 'Agricium', terminalId: 11, buyPrice: 0, sellPrice: 2700.5, supply: 0, demand: 1200, containerSizes: sizes, updatedAt: '2026-12-16T09:00:00.000Z' },
    { commodityId: 6, commodityName: 'Quantainium (Raw)', terminalId: 12, buyPrice: 88, sellPrice: 0, supply: 40, demand: 0, containerSizes: [], updatedAt: '1970-01-01T00:00:00.000Z' },
    { commodityId: 5, commodityName: 'Agricium', terminalId: 12, buyPrice: 2500, sellPrice: 0, supply: 300, demand: 0, containerSizes: sizes, updatedAt: '2026-12-15T10:00:00.250Z' },
  ],
};

const storedTexts = {
  ships: '{"packed":1,"fetchedAt":"2026-12-16T10:00:00.000Z","texts":["Aegis Dynamics","Ship","Cargo","Starter","4.2","New Deal","Lorville","Astro Armada","Area18","Vantage Rentals","Roberts Space Industries","Ground Vehicle"],"ships":[7,"u-7","avenger-titan","Avenger Titan","Aegis Avenger Titan",0,1,[2,3],0,8,1,1,56000.5,22.5,16,6.5,"S","/ships/7.jpg",null,"https://robertsspaceindustries.com/pledge/ships/avenger",4,[5,6,785000,7,8,790000],[9,6,12000],9,null,null,"Ursa","RSI Ursa Rover",10,11,[3],1,0,1,2,0,0,0,0,null,null,"https://d3a1t0pe7zmm0w.cloudfront.net/ursa.jpg",null,4,[],[9,6,1500]]}',
  components: '{"packed":1,"fetchedAt":"2026-12-16T10:00:00.000Z","texts":["Juno Starwerk","Systems","Coolers","1","4.2","Cousin Crow’s","Orison","Dumper’s Depot","Area18","Unknown manufacturer","Utility","Tractor Beams","—","Unknown"],"components":[101,"c-101","Bracer",0,1,2,3,4,[5,6,5400,7,8,5600],102,null,"Tractor — Mk II",9,10,11,12,13,[]]}',
  market: '{"packed":1,"fetchedAt":"2026-12-16T10:00:00.000Z","texts":["Agricium","1,2,4","Quantainium (Raw)",""],"systems":[1,"Pyro",2,"Stanton"],"terminals":[11,"Ruin Station",1,"Pyro","Ruin Station, Pyro VI",10,32,12,"Brio’s Breaker Yard",2,"Stanton","Daymar",5,0],"prices":[5,0,11,0,2700.5,0,1200,1,3600,6,2,12,88,0,40,0,3,1797415200,5,0,12,2500,0,300,0,1,86399.75]}',
};

beforeEach(() => localStorage.clear());

describe('snapshots stored by the earlier packing', () => {
  it.each<[string, string, string, () => unknown, unknown, (snapshot: never) => unknown]>([
    ['ships', shipsSnapshotKey, storedTexts.ships, loadShipSnapshot, ships, packShipSnapshot],
    ['components', componentsSnapshotKey, storedTexts.components, loadComponentSnapshot, components, packComponentSnapshot],
    ['trade market', tradeMarketKey, storedTexts.market, getCachedTradeMarket, market, packTradeMarket],
  ])('%s read back as stored and pack the same', (_form, key, stored, load, snapshot, pack) => {
    localStorage.setItem(key, stored);
    expect(load()).toStrictEqual(snapshot);
    expect(pack(snapshot as never)).toEqual(JSON.parse(stored));
  });
});
