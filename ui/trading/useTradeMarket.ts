import { useSnapshotState, type SnapshotSource, type SnapshotState } from '../frame/snapshotState';
import { getCachedTradeMarket, storeTradeMarket } from './storedTradeMarket';
import { fetchTradeMarket, type TradeMarketSnapshot } from './tradeMarketClient';

// A new snapshot, kept in its stored form once fetched whole; a failure
// stores nothing and keeps what was stored.
export async function refreshTradeMarket(): Promise<TradeMarketSnapshot> {
  const snapshot = await fetchTradeMarket();
  storeTradeMarket(snapshot);
  return snapshot;
}

const tradeMarketSource: SnapshotSource<TradeMarketSnapshot> = {
  readStored: getCachedTradeMarket,
  fetchSnapshot: refreshTradeMarket,
  refreshFailedText: 'Could not refresh trade market data.',
};

// Every 30 minutes.
const refreshPeriodMs = 1_800_000;

export function useTradeMarket(): SnapshotState<TradeMarketSnapshot> {
  return useSnapshotState(tradeMarketSource, refreshPeriodMs);
}
