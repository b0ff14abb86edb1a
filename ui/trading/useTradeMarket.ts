import { useSnapshotState, type SnapshotSource, type SnapshotState } from '../frame/snapshotState';
import { getCachedTradeMarket } from './storedTradeMarket';
import { fetchTradeMarket, type TradeMarketSnapshot } from './tradeMarketClient';

const tradeMarketSource: SnapshotSource<TradeMarketSnapshot> = {
  readStored: getCachedTradeMarket,
  fetchSnapshot: fetchTradeMarket,
  refreshFailedText: 'Could not refresh trade market data.',
};

// Every 30 minutes.
const refreshPeriodMs = 1_800_000;

export function useTradeMarket(): SnapshotState<TradeMarketSnapshot> {
  return useSnapshotState(tradeMarketSource, refreshPeriodMs);
}
