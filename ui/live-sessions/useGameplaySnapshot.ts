// The Live Sessions view's snapshot: asked for again whenever the query
// changes, every 15 s while the view is shown, and shortly after the tracker
// reports new events. Only the newest call's answer is applied.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../frame/failures';
import { getGameplaySnapshot } from './gameplayClient';
import type { GameplaySnapshot, SnapshotQuery } from './gameplayRecords';
import { followGameplayUpdates } from './gameplayUpdates';

export const snapshotPeriodMs = 15_000;
export const snapshotFailedText = 'Could not load gameplay sessions.';

export interface GameplaySnapshotState {
  snapshot: GameplaySnapshot | null;
  isLoading: boolean;
  // Kept until the next successful refresh.
  error: string | null;
  // A silent refresh leaves isLoading as it is.
  refresh: (silent?: boolean) => Promise<void>;
}

export function useGameplaySnapshot(query: SnapshotQuery): GameplaySnapshotState {
  const [state, setState] = useState<Omit<GameplaySnapshotState, 'refresh'>>({ snapshot: null, isLoading: true, error: null });
  const queryRef = useRef(query);
  queryRef.current = query;
  const newestCall = useRef(0);
  const mounted = useRef(true);

  const refresh = useCallback(async (silent = false) => {
    const call = ++newestCall.current;
    if (!silent) setState((s) => ({ ...s, isLoading: true }));
    try {
      const snapshot = await getGameplaySnapshot(queryRef.current);
      if (call !== newestCall.current || !mounted.current) return;
      setState({ snapshot, isLoading: false, error: null });
    } catch (failure) {
      if (call !== newestCall.current || !mounted.current) return;
      setState((s) => ({ ...s, isLoading: false, error: errorText(failure, snapshotFailedText) }));
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const { sessionId, category, search, limit } = query;
  useEffect(() => {
    void refresh();
    const timer = setInterval(() => void refresh(true), snapshotPeriodMs);
    const stopFollowing = followGameplayUpdates(() => void refresh(true));
    return () => {
      clearInterval(timer);
      stopFollowing();
    };
  }, [refresh, sessionId, category, search, limit]);

  return { ...state, refresh };
}
