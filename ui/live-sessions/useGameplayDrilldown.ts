// The drill-down state of the Live Sessions view: the active tile's metric, its
// groups and the chosen group's records, always for the view's scope. A load
// whose inputs have changed, or whose view has closed, changes nothing.
import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../frame/failures';
import { getGameplayDrilldown } from './gameplayClient';
import type { DetailGroup, GameplayDrilldown, GameplayMetric } from './gameplayRecords';

export const firstRecordLimit = 100;
export const maxRecordLimit = 500;
export const drilldownFailedText = 'Could not load these details.';
export const groupFailedText = 'Could not load this activity.';

export interface GameplayDrilldownState {
  activeMetric: GameplayMetric | null;
  data: GameplayDrilldown | null;
  limit: number;
  loading: boolean;
  error: string | null;
  selectedGroup: DetailGroup | null;
  groupData: GameplayDrilldown | null;
  groupLimit: number;
  groupLoading: boolean;
  groupError: string | null;
  selectMetric: (metric: GameplayMetric) => void;
  close: () => void;
  selectGroup: (group: DetailGroup) => void;
  clearGroup: () => void;
  loadMore: () => void;
  loadMoreGroup: () => void;
}

interface Load {
  loading: boolean;
  error: string | null;
}

const idle: Load = { loading: false, error: null };

// Runs one load while its inputs hold; the cleanup marks it superseded.
function startLoad(
  fetch: () => Promise<GameplayDrilldown>,
  fallback: string,
  setAnswer: (answer: GameplayDrilldown) => void,
  setLoad: (load: Load) => void,
): () => void {
  let superseded = false;
  setLoad({ loading: true, error: null });
  fetch().then(
    (answer) => {
      if (superseded) return;
      setAnswer(answer);
      setLoad(idle);
    },
    (failure) => {
      if (superseded) return;
      setLoad({ loading: false, error: errorText(failure, fallback) });
    },
  );
  return () => {
    superseded = true;
  };
}

const raised = (limit: number) => Math.min(maxRecordLimit, limit + 100);

export function useGameplayDrilldown(scopeSessionId: number | null): GameplayDrilldownState {
  const [activeMetric, setActiveMetric] = useState<GameplayMetric | null>(null);
  // Choosing a tile loads afresh, the active one too.
  const [choice, setChoice] = useState(0);
  const [data, setData] = useState<GameplayDrilldown | null>(null);
  const [limit, setLimit] = useState(firstRecordLimit);
  const [load, setLoad] = useState<Load>(idle);
  const [selectedGroup, setSelectedGroup] = useState<DetailGroup | null>(null);
  const [groupData, setGroupData] = useState<GameplayDrilldown | null>(null);
  const [groupLimit, setGroupLimit] = useState(firstRecordLimit);
  const [groupLoad, setGroupLoad] = useState<Load>(idle);

  useEffect(() => {
    if (!activeMetric) return;
    return startLoad(() => getGameplayDrilldown(activeMetric, scopeSessionId, limit), drilldownFailedText, setData, setLoad);
  }, [activeMetric, scopeSessionId, limit, choice]);

  useEffect(() => {
    if (!activeMetric || !selectedGroup) return;
    return startLoad(
      () => getGameplayDrilldown(activeMetric, scopeSessionId, groupLimit, selectedGroup.key),
      groupFailedText,
      setGroupData,
      setGroupLoad,
    );
  }, [activeMetric, scopeSessionId, groupLimit, selectedGroup]);

  const clearGroup = useCallback(() => {
    setSelectedGroup(null);
    setGroupData(null);
    setGroupLoad(idle);
  }, []);

  const selectMetric = useCallback(
    (metric: GameplayMetric) => {
      setLimit(firstRecordLimit);
      setData(null);
      clearGroup();
      setActiveMetric(metric);
      setChoice((n) => n + 1);
    },
    [clearGroup],
  );

  const close = useCallback(() => {
    setActiveMetric(null);
    setLoad(idle);
    clearGroup();
  }, [clearGroup]);

  const selectGroup = useCallback(
    (group: DetailGroup) => {
      if (selectedGroup?.key === group.key) {
        clearGroup();
        return;
      }
      setSelectedGroup(group);
      setGroupData(null);
      setGroupLimit(firstRecordLimit);
    },
    [selectedGroup, clearGroup],
  );

  return {
    activeMetric,
    data,
    limit,
    loading: load.loading,
    error: load.error,
    selectedGroup,
    groupData,
    groupLimit,
    groupLoading: groupLoad.loading,
    groupError: groupLoad.error,
    selectMetric,
    close,
    selectGroup,
    clearGroup,
    loadMore: () => setLimit(raised),
    loadMoreGroup: () => setGroupLimit(raised),
  };
}
