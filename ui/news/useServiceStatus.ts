// The service status for the whole page: the hero pill, the home card and the
// Status view.
import { useSnapshotState, type SnapshotSource, type SnapshotState } from '../frame/snapshotState';
import { refreshPeriodMs } from '../frame/useSettings';
import { fetchServiceStatus, readStoredServiceStatus, type ServiceStatusSnapshot } from './statusClient';

export const serviceStatusSource: SnapshotSource<ServiceStatusSnapshot> = {
  readStored: readStoredServiceStatus,
  fetchSnapshot: fetchServiceStatus,
  refreshFailedText: 'Could not refresh the RSI status feed.',
};

export function useServiceStatus(minutes = 5): SnapshotState<ServiceStatusSnapshot> {
  return useSnapshotState(serviceStatusSource, refreshPeriodMs(minutes));
}
