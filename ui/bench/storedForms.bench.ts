// The packed snapshots kept in web storage at real size (the trade market,
// components and ships of the real-size set): writing each one as stored text,
// and reading it back into the snapshot the views use. Run by hand:
// `npx vitest bench --run bench/storedForms` in ui/.
import { bench, describe, vi } from 'vitest';
import { storeJson } from '../frame/webStorage';
import { fetchComponentSnapshot, loadComponentSnapshot, packComponentSnapshot } from '../reference/componentsClient';
import { fetchShipSnapshot, loadShipSnapshot, packShipSnapshot } from '../reference/shipsClient';
import { getCachedTradeMarket, packTradeMarket } from '../trading/storedTradeMarket';
import { fetchTradeMarket } from '../trading/tradeMarketClient';
import { useQuotaStorage } from '../test/quotaStorage';
import { realSizeAnswer } from '../test/realSizeSet';

useQuotaStorage(64 * 1024 * 1024);
vi.stubGlobal('fetch', async (input: RequestInfo | URL) => new Response(JSON.stringify(realSizeAnswer(String(input), 5))));
const [market, components, ships] = await Promise.all([fetchTradeMarket(), fetchComponentSnapshot(), fetchShipSnapshot()]);

const forms: [name: string, write: () => unknown, read: () => unknown][] = [
  ['trade market', () => storeJson('bench:market', packTradeMarket(market)), getCachedTradeMarket],
  ['components', () => storeJson('bench:components', packComponentSnapshot(components)), loadComponentSnapshot],
  ['ships', () => storeJson('bench:ships', packShipSnapshot(ships)), loadShipSnapshot],
];

describe('stored snapshots at real size', () => {
  for (const [name, write, read] of forms) {
    bench(`${name}: pack and store`, () => void write());
    bench(`${name}: read and unpack`, () => void read());
  }
});
