// The Comm-Link news hook: page 1 on a timer, further pages on demand, merged
// into the held list and stored.
import { usePagedSnapshotState, type PagedSnapshotSource, type PagedSnapshotState } from '../frame/snapshotState';
import { refreshPeriodMs } from '../frame/useSettings';
import { storeJson } from '../frame/webStorage';
import { newestFirst } from './forumClient';
import {
  fetchNewsListPage,
  fetchNewsPage,
  newsSnapshotKey,
  readStoredNews,
  type NewsArticle,
  type NewsListPage,
  type NewsSnapshot,
} from './newsClient';

const fullPage = 10;

// A later page's article whose time text was not understood carries the fetch
// time, which would put it in front of the held list (and make it look new to
// the unread marks and notifications): it goes 1 ms behind the oldest held one.
function datedBehind(held: readonly NewsArticle[], page: NewsListPage): NewsArticle[] {
  if (held.length === 0 || page.undatedIds.size === 0) return page.snapshot.articles;
  const oldest = Math.min(...held.map((a) => Date.parse(a.publishedAt)).filter((t) => !Number.isNaN(t)));
  if (!Number.isFinite(oldest)) return page.snapshot.articles;
  const behind = new Date(oldest - 1).toISOString();
  return page.snapshot.articles.map((article) =>
    page.undatedIds.has(article.id) && Date.parse(article.publishedAt) >= oldest ? { ...article, publishedAt: behind } : article,
  );
}

export const newsSource: PagedSnapshotSource<NewsSnapshot, NewsListPage> = {
  readStored: readStoredNews,
  fetchSnapshot: () => fetchNewsPage(1),
  // A stored list may hold merged pages already: go on after them.
  firstNextPage: (stored) => Math.floor((stored?.articles.length ?? 0) / fullPage) + 1,
  hasMoreAfterRefresh: (snapshot) => snapshot.articles.length > 0,
  fetchPage: fetchNewsListPage,
  // A page without cards fails in the client, so a merge always happens; the
  // list ends when a page adds nothing or is not full.
  mergePage: (held, page) => {
    const heldArticles = held?.articles ?? [];
    const seen = new Set(heldArticles.map((a) => a.id));
    const added = datedBehind(heldArticles, page).filter((a) => !seen.has(a.id) && seen.add(a.id));
    const snapshot: NewsSnapshot = {
      fetchedAt: held?.fetchedAt ?? page.snapshot.fetchedAt,
      articles: newestFirst([...heldArticles, ...added]),
    };
    storeJson(newsSnapshotKey, snapshot);
    return { snapshot, hasMore: added.length > 0 && page.snapshot.articles.length >= fullPage };
  },
  refreshFailedText: 'Could not refresh RSI news.',
  loadMoreFailedText: 'Could not load more RSI news.',
};

export function useNews(minutes = 10): PagedSnapshotState<NewsSnapshot> {
  return usePagedSnapshotState(newsSource, refreshPeriodMs(minutes));
}
