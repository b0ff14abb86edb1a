import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  usePagedSnapshotState,
  useSnapshotState,
  type PagedSnapshotSource,
  type SnapshotSource,
} from './snapshotState';

interface Feed {
  fetchedAt: string;
  items: string[];
}

const feed = (...items: string[]): Feed => ({ fetchedAt: '2026-03-10T12:00:00Z', items });

// A fetch whose answers the test releases one by one, in any order.
function controlledFetch<T>() {
  const pending: { resolve: (value: T) => void; reject: (failure: unknown) => void }[] = [];
  const fetch = vi.fn(
    () =>
      new Promise<T>((resolve, reject) => {
        pending.push({ resolve, reject });
      }),
  );
  return { fetch, pending };
}

function source(stored: Feed | null, fetchSnapshot: () => Promise<Feed>): SnapshotSource<Feed> {
  return { readStored: () => stored, fetchSnapshot, refreshFailedText: 'Could not refresh the feed.' };
}

const hour = 3_600_000;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('useSnapshotState', () => {
  it('starts from the stored snapshot, or loading when nothing is stored', () => {
    const never = () => new Promise<Feed>(() => undefined);
    const withStored = renderHook(() => useSnapshotState(source(feed('a'), never), hour));
    expect(withStored.result.current).toMatchObject({ snapshot: feed('a'), isLoading: true, usingCache: true, error: null });
    const withNothing = renderHook(() => useSnapshotState(source(null, never), hour));
    expect(withNothing.result.current).toMatchObject({ snapshot: null, isLoading: true, usingCache: false });
  });

  it('drops an answer that is not from the newest call', async () => {
    const { fetch, pending } = controlledFetch<Feed>();
    const { result } = renderHook(() => useSnapshotState(source(null, fetch), hour));
    let second!: Promise<void>;
    act(() => {
      second = result.current.refresh();
    });
    expect(pending).toHaveLength(2);
    await act(async () => {
      pending[1].resolve(feed('newest'));
      await second;
    });
    await act(async () => pending[0].resolve(feed('stale')));
    expect(result.current.snapshot).toEqual(feed('newest'));
    // a stale failure is dropped too
    act(() => void result.current.refresh());
    act(() => void result.current.refresh());
    await act(async () => pending[3].resolve(feed('newer still')));
    await act(async () => pending[2].reject(new Error('late failure')));
    expect(result.current).toMatchObject({ snapshot: feed('newer still'), error: null, isLoading: false });
  });

  it('keeps the stored snapshot on a failure and clears the error on a later success', async () => {
    const { fetch, pending } = controlledFetch<Feed>();
    const { result } = renderHook(() => useSnapshotState(source(feed('saved'), fetch), hour));
    await act(async () => pending[0].reject(new Error('RSI status service returned 503.')));
    expect(result.current).toMatchObject({
      snapshot: feed('saved'),
      isLoading: false,
      error: 'RSI status service returned 503.',
      usingCache: true,
    });
    let refreshed!: Promise<void>;
    act(() => {
      refreshed = result.current.refresh();
    });
    expect(result.current).toMatchObject({ isLoading: true, error: null, snapshot: feed('saved') });
    await act(async () => {
      pending[1].resolve(feed('fresh'));
      await refreshed;
    });
    expect(result.current).toMatchObject({ snapshot: feed('fresh'), error: null, usingCache: false, isLoading: false });
  });

  it('uses the fixed text for a failure without a message and never rejects', async () => {
    const { fetch, pending } = controlledFetch<Feed>();
    const { result } = renderHook(() => useSnapshotState(source(null, fetch), hour));
    await act(async () => pending[0].reject('plain text, not an Error'));
    expect(result.current).toMatchObject({ error: 'Could not refresh the feed.', usingCache: false, snapshot: null });
    let outcome!: Promise<void>;
    act(() => {
      outcome = result.current.refresh();
    });
    await act(async () => pending[1].reject(new Error('')));
    await expect(outcome).resolves.toBeUndefined();
    expect(result.current.error).toBe('Could not refresh the feed.');
  });

  it('refreshes at mount and every period; a new period replaces the timer and refreshes at once', async () => {
    const fetch = vi.fn(async () => feed('x'));
    const { rerender, unmount } = renderHook(({ period }) => useSnapshotState(source(null, fetch), period), {
      initialProps: { period: 10 * 60_000 },
    });
    expect(fetch).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(10 * 60_000));
    expect(fetch).toHaveBeenCalledTimes(2);
    rerender({ period: 5 * 60_000 });
    expect(fetch).toHaveBeenCalledTimes(3);
    await act(async () => vi.advanceTimersByTimeAsync(5 * 60_000));
    expect(fetch).toHaveBeenCalledTimes(4);
    unmount();
    await act(async () => vi.advanceTimersByTimeAsync(60 * 60_000));
    expect(fetch).toHaveBeenCalledTimes(4);
  });
});

describe('usePagedSnapshotState', () => {
  function pagedSource(
    stored: Feed | null,
    fetchSnapshot: () => Promise<Feed>,
    fetchPage: (page: number) => Promise<string[]>,
  ): PagedSnapshotSource<Feed, string[]> {
    return {
      ...source(stored, fetchSnapshot),
      firstNextPage: (held) => Math.floor((held?.items.length ?? 0) / 2) + 1,
      hasMoreAfterRefresh: (snapshot) => snapshot.items.length > 0,
      fetchPage,
      mergePage: (held, page) =>
        page.length === 0
          ? null
          : { snapshot: { fetchedAt: held?.fetchedAt ?? 'now', items: [...(held?.items ?? []), ...page] }, hasMore: true },
      loadMoreFailedText: 'Could not load more of the feed.',
    };
  }

  it('asks for the page after the stored ones, then for page 2 after a refresh', async () => {
    const refresh = controlledFetch<Feed>();
    const fetchPage = vi.fn(async (page: number) => [`p${page}`]);
    const { result } = renderHook(() => usePagedSnapshotState(pagedSource(feed('a', 'b', 'c', 'd'), refresh.fetch, fetchPage), hour));
    await act(async () => result.current.loadMore());
    expect(fetchPage).toHaveBeenLastCalledWith(3);
    await act(async () => refresh.pending[0].resolve(feed('fresh')));
    await act(async () => result.current.loadMore());
    expect(fetchPage).toHaveBeenLastCalledWith(2);
    expect(result.current.snapshot?.items).toEqual(['fresh', 'p2']);
  });

  it('merges a page that answers after a refresh into the refreshed list', async () => {
    const refresh = controlledFetch<Feed>();
    const pages = controlledFetch<string[]>();
    const { result } = renderHook(() => usePagedSnapshotState(pagedSource(feed('old'), refresh.fetch, pages.fetch), hour));
    let more!: Promise<void>;
    act(() => {
      more = result.current.loadMore();
    });
    expect(result.current.isLoadingMore).toBe(true);
    // a second loadMore while one runs does nothing
    await act(async () => result.current.loadMore());
    expect(pages.fetch).toHaveBeenCalledTimes(1);
    await act(async () => refresh.pending[0].resolve(feed('fresh')));
    await act(async () => {
      pages.pending[0].resolve(['page two']);
      await more;
    });
    expect(result.current.snapshot?.items).toEqual(['fresh', 'page two']);
    expect(result.current.isLoadingMore).toBe(false);
  });

  it('ends the list on an empty page and keeps list and page on a failure', async () => {
    const fetchSnapshot = () => new Promise<Feed>(() => undefined);
    const fetchPage = vi
      .fn<(page: number) => Promise<string[]>>()
      .mockRejectedValueOnce('no message')
      .mockResolvedValueOnce([]);
    const { result } = renderHook(() => usePagedSnapshotState(pagedSource(feed('a'), fetchSnapshot, fetchPage), hour));
    await act(async () => result.current.loadMore());
    expect(result.current).toMatchObject({ error: 'Could not load more of the feed.', hasMore: true, snapshot: feed('a') });
    await act(async () => result.current.loadMore());
    expect(fetchPage.mock.calls.map(([page]) => page)).toEqual([1, 1]);
    expect(result.current).toMatchObject({ hasMore: false, snapshot: feed('a'), isLoadingMore: false });
    await act(async () => result.current.loadMore());
    expect(fetchPage).toHaveBeenCalledTimes(2);
  });
});
