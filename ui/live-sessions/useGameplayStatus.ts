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

// Whether two answers say the same: a status that has not changed keeps its
// object, so the page at rest is not drawn again every 15 s.
function sameStatus(a: GameplayStatus | null, b: GameplayStatus): boolean {
  if (!a) return false;
  const keys = Object.keys(b) as (keyof GameplayStatus)[];
  return keys.length === Object.keys(a).length && keys.every((key) => a[key] === b[key]);
}

// Refreshes at mount, every 15 s and shortly after the tracker reports new
// events. A failure keeps the last status; every answer is a full status, so
// answers apply in the order they arrive.
export function useGameplayStatus(): GameplayStatusState {
  const [status, setStatus] = useState<GameplayStatus | null>(null);

  const refresh = useCallback(async () => {
    try {
      const next = await getGameplayStatus();
      setStatus((held) => (sameStatus(held, next) ? held : next));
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
