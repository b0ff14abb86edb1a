// The one way the page caches outside data: every cached data hook is built on
// useSnapshotState (or usePagedSnapshotState for the paged feeds).
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from './failures';

export interface SnapshotState<T> {
  // The stored snapshot at first, later the last successful fetch.
  snapshot: T | null;
  isLoading: boolean;
  error: string | null;
  // A saved snapshot is shown instead of a fresh one.
  usingCache: boolean;
  // Resolves when the refresh has ended; never rejects.
  refresh: () => Promise<void>;
}

export interface PagedSnapshotState<T> extends SnapshotState<T> {
  loadMore: () => Promise<void>;
  isLoadingMore: boolean;
  hasMore: boolean;
}

export interface SnapshotSource<T> {
  // The client's stored snapshot, or null when none is stored or it is not well-formed.
  readStored: () => T | null;
  // Fetches a new snapshot; the client stores it on success.
  fetchSnapshot: () => Promise<T>;
  // Shown when a failure carries no message.
  refreshFailedText: string;
}

export interface PagedSnapshotSource<T, P> extends SnapshotSource<T> {
  firstNextPage: (stored: T | null) => number;
  hasMoreAfterRefresh: (snapshot: T) => boolean;
  fetchPage: (page: number) => Promise<P>;
  // Merges a fetched page into the held snapshot and stores the result; null
  // when the page ends the list (nothing else changes then).
  mergePage: (held: T | null, page: P) => { snapshot: T; hasMore: boolean } | null;
  loadMoreFailedText: string;
}

interface CoreState<T> {
  snapshot: T | null;
  isLoading: boolean;
  error: string | null;
  usingCache: boolean;
  isLoadingMore: boolean;
  hasMore: boolean;
}

function useSnapshotCore<T, P>(
  source: SnapshotSource<T> & Partial<PagedSnapshotSource<T, P>>,
  periodMs: number,
): PagedSnapshotState<T> {
  const sourceRef = useRef(source);
  sourceRef.current = source;

  const [state, setState] = useState<CoreState<T>>(() => {
    const stored = source.readStored();
    return {
      snapshot: stored,
      isLoading: stored === null,
      error: null,
      usingCache: stored !== null,
      isLoadingMore: false,
      hasMore: true,
    };
  });
  // Mirrors the held snapshot, so a page is merged into what is held when it
  // answers, not into what was held when it was asked for.
  const heldRef = useRef<T | null>(state.snapshot);
  const nextPageRef = useRef<number | null>(null);
  if (nextPageRef.current === null) nextPageRef.current = source.firstNextPage?.(state.snapshot) ?? 2;
  const newestCallRef = useRef(0);
  const loadingMoreRef = useRef(false);
  const hasMoreRef = useRef(true);

  const refresh = useCallback(async () => {
    const call = ++newestCallRef.current;
    setState((s) => ({ ...s, isLoading: true, error: null }));
    const current = sourceRef.current;
    try {
      const snapshot = await current.fetchSnapshot();
      if (call !== newestCallRef.current) return;
      heldRef.current = snapshot;
      nextPageRef.current = 2;
      const hasMore = current.hasMoreAfterRefresh?.(snapshot) ?? true;
      hasMoreRef.current = hasMore;
      setState((s) => ({ ...s, snapshot, isLoading: false, error: null, usingCache: false, hasMore }));
    } catch (failure) {
      if (call !== newestCallRef.current) return;
      const error = errorText(failure, current.refreshFailedText);
      setState((s) => ({ ...s, isLoading: false, error, usingCache: s.snapshot !== null }));
    }
  }, []);

  const loadMore = useCallback(async () => {
    const current = sourceRef.current;
    if (!current.fetchPage || !current.mergePage) return;
    if (loadingMoreRef.current || !hasMoreRef.current) return;
    loadingMoreRef.current = true;
    setState((s) => ({ ...s, isLoadingMore: true }));
    try {
      const page = await current.fetchPage(nextPageRef.current ?? 2);
      const merged = current.mergePage(heldRef.current, page);
      if (merged === null) {
        hasMoreRef.current = false;
        setState((s) => ({ ...s, hasMore: false }));
      } else {
        heldRef.current = merged.snapshot;
        nextPageRef.current = (nextPageRef.current ?? 2) + 1;
        hasMoreRef.current = merged.hasMore;
        setState((s) => ({ ...s, snapshot: merged.snapshot, hasMore: merged.hasMore, error: null, usingCache: false }));
      }
    } catch (failure) {
      const error = errorText(failure, current.loadMoreFailedText ?? current.refreshFailedText);
      setState((s) => ({ ...s, error }));
    } finally {
      loadingMoreRef.current = false;
      setState((s) => ({ ...s, isLoadingMore: false }));
    }
  }, []);

  // One refresh at mount and one every period; a new period replaces the timer
  // and refreshes at once.
  useEffect(() => {
    void refresh();
    const timer = setInterval(() => void refresh(), periodMs);
    return () => clearInterval(timer);
  }, [periodMs, refresh]);

  return { ...state, refresh, loadMore };
}

// A cached data hook's state: the stored snapshot shown at once, replaced only
// by a successful fetch; refreshed at mount and every periodMs.
export function useSnapshotState<T>(source: SnapshotSource<T>, periodMs: number): SnapshotState<T> {
  const { snapshot, isLoading, error, usingCache, refresh } = useSnapshotCore<T, never>(source, periodMs);
  return { snapshot, isLoading, error, usingCache, refresh };
}

// useSnapshotState of a paged feed, with loadMore merging the next page.
export function usePagedSnapshotState<T, P>(source: PagedSnapshotSource<T, P>, periodMs: number): PagedSnapshotState<T> {
  return useSnapshotCore<T, P>(source, periodMs);
}
