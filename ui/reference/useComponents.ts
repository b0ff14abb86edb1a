// The page-wide component list: the stored snapshot at once, refreshed at
// mount and every 12 hours.
import { useSnapshotState, type SnapshotSource, type SnapshotState } from '../frame/snapshotState';
import { fetchComponentSnapshot, loadComponentSnapshot, type ComponentSnapshot } from './componentsClient';

export const componentsRefreshMs = 43_200_000;

const componentsSource: SnapshotSource<ComponentSnapshot> = {
  readStored: loadComponentSnapshot,
  fetchSnapshot: fetchComponentSnapshot,
  refreshFailedText: 'Could not refresh component data.',
};

export function useComponents(): SnapshotState<ComponentSnapshot> {
  return useSnapshotState(componentsSource, componentsRefreshMs);
}
