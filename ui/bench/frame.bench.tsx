// The frame's shared helpers at the sizes the views meet: a baseline for
// later views. Run by hand: `npm run bench` in ui/.
import { act, renderHook } from '@testing-library/react';
import { afterAll, bench, describe } from 'vitest';
import { formatCompactNumber, formatDateTime } from '../frame/format';
import { usePagedSnapshotState, type PagedSnapshotSource } from '../frame/snapshotState';

const count = 100_000;
const start = Date.parse('2026-01-01T00:00:00Z');
const times = Array.from({ length: count }, (_, i) => new Date(start + i * 61_000).toISOString());
const numbers = Array.from({ length: count }, (_, i) => (i * 7919) % 10_000_000);

describe(`formatting ${count.toLocaleString('en')} values`, () => {
  bench('formatDateTime', () => {
    for (const time of times) formatDateTime(time);
  });
  bench('formatCompactNumber', () => {
    for (const number of numbers) formatCompactNumber(number);
  });
});

interface Item {
  id: number;
  publishedAt: string;
}
interface Feed {
  fetchedAt: string;
  items: Item[];
}

const pageSize = 1_000;
const page: Item[] = Array.from({ length: pageSize }, (_, i) => ({ id: i, publishedAt: times[i] }));

// A feed's usual merge: a page's items replace held ones with the same id,
// newest first. Every page holds the same ids, so the list stays 1,000 long.
function mergeFeed(held: Feed | null, fetched: Item[]) {
  const byId = new Map((held?.items ?? []).map((item) => [item.id, item]));
  for (const item of fetched) byId.set(item.id, item);
  const items = [...byId.values()].sort((a, b) => b.publishedAt.localeCompare(a.publishedAt));
  return { snapshot: { fetchedAt: held?.fetchedAt ?? 'now', items }, hasMore: true };
}

const source: PagedSnapshotSource<Feed, Item[]> = {
  readStored: () => ({ fetchedAt: 'stored', items: page }),
  fetchSnapshot: () => new Promise<Feed>(() => undefined),
  refreshFailedText: 'Could not refresh.',
  firstNextPage: () => 2,
  hasMoreAfterRefresh: () => true,
  fetchPage: async () => page,
  mergePage: mergeFeed,
  loadMoreFailedText: 'Could not load more.',
};

const hook = renderHook(() => usePagedSnapshotState(source, 3_600_000));
afterAll(() => hook.unmount());

describe(`the paged snapshot hook merging ${pageSize.toLocaleString('en')} items`, () => {
  bench('loadMore: fetch, merge, render', async () => {
    await act(() => hook.result.current.loadMore());
  });
});
