// Folds bursts of the tracker's "gameplay-updated" events into one refresh.
import { isDesktopApp, listenUntilCleanup } from '../frame/bridge';

export const updateSettleMs = 750;

// Desktop only: each event cancels the pending call and schedules one
// updateSettleMs later, so a burst causes one call after its last event. The
// returned cleanup cancels the pending call and the subscription (once its
// registration has completed).
export function followGameplayUpdates(onUpdate: () => void): () => void {
  if (!isDesktopApp()) return () => undefined;
  let pending: ReturnType<typeof setTimeout> | undefined;
  const stopListening = listenUntilCleanup('gameplay-updated', () => {
    clearTimeout(pending);
    pending = setTimeout(onUpdate, updateSettleMs);
  });
  return () => {
    clearTimeout(pending);
    stopListening();
  };
}
