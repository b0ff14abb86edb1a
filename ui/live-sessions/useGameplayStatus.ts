// The tracker's status for the whole page: the hero pill, the home card and the
// Live Sessions view.
import { useCallback, useEffect, useState } from 'react';
import { getGameplayStatus } from './gameplayClient';
import type { GameplayStatus } from './gameplayRecords';
import { followGameplayUpdates } from './gameplayUpdates';

export const statusPeriodMs = 15_000;

export interface GameplayStatusState {
  // null until the first answer
  status: GameplayStatus | null;
  // Resolves when done; never rejects.
  refresh: () => Promise<void>;
}

// Refreshes at mount, every 15 s and shortly after the tracker reports new
// events. A failure keeps the last status; every answer is a full status, so
// answers apply in the order they arrive.
export function useGameplayStatus(): GameplayStatusState {
  const [status, setStatus] = useState<GameplayStatus | null>(null);

  const refresh = useCallback(async () => {
    try {
      setStatus(await getGameplayStatus());
    } catch {
      // the hero keeps showing the last status
    }
  }, []);

  useEffect(() => {
    void refresh();
    const timer = setInterval(() => void refresh(), statusPeriodMs);
    const stopFollowing = followGameplayUpdates(() => void refresh());
    return () => {
      clearInterval(timer);
      stopFollowing();
    };
  }, [refresh]);

  return { status, refresh };
}
