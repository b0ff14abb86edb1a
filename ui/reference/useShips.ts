// The page-wide ship list: the stored snapshot at once, refreshed at mount and
// every 12 hours.
import { useSnapshotState, type SnapshotSource, type SnapshotState } from '../frame/snapshotState';
import { fetchShipSnapshot, loadShipSnapshot, type ShipSnapshot } from './shipsClient';

export const shipsRefreshMs = 43_200_000;

const shipsSource: SnapshotSource<ShipSnapshot> = {
  readStored: loadShipSnapshot,
  fetchSnapshot: fetchShipSnapshot,
  refreshFailedText: 'Could not refresh ship data.',
};

export function useShips(): SnapshotState<ShipSnapshot> {
  return useSnapshotState(shipsSource, shipsRefreshMs);
}
