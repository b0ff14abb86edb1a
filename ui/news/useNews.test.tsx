import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { askedFor, stubFixtureFetch } from '../test/fixtureFetch';
import type { NewsArticle, NewsListPage, NewsSnapshot } from './newsClient';
import { newsSource, useNews } from './useNews';

const site = 'https://robertsspaceindustries.com/comm-link/transmission';

function article(n: number): NewsArticle {
  const url = `${site}/${n}-A`;
  const publishedAt = new Date(Date.UTC(2026, 11, 1) - n * 3_600_000).toISOString();
  return { id: url, title: `Article ${n}`, url, publishedAt, summary: 's', category: 'News', comments: 0 };
}

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => article(from + i));
const held: NewsSnapshot = { fetchedAt: '2026-12-01T00:00:00.000Z', articles: range(0, 10) };
const pageOf = (articles: NewsArticle[], undated: string[] = []): NewsListPage => ({
  snapshot: { fetchedAt: '2026-12-16T10:00:00.000Z', articles },
  undatedIds: new Set(undated),
});

// A list page of cards for articles from..from+count-1.
function listHtml(from: number, count: number): string {
  return range(from, count)
    .map((a) => `<a class="content-block2 hub-block" href="${a.url}"><div class="title">${a.title}</div></a>`)
    .join('');
}

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('news merges', () => {
  it.each([
    ['9 new articles end the list', range(10, 9), 19, false],
    ['10 known articles end the list', range(0, 10), 10, false],
    ['10 with 1 new go on', [...range(1, 9), article(10)], 11, true],
    ['10 new go on', range(10, 10), 20, true],
  ])('%s', (_, articles, length, hasMore) => {
    const merged = newsSource.mergePage(held, pageOf(articles))!;
    expect(merged.hasMore).toBe(hasMore);
    expect(merged.snapshot.articles).toHaveLength(length);
    expect(merged.snapshot.fetchedAt).toBe(held.fetchedAt);
    expect(JSON.parse(localStorage.getItem('velmora:news-snapshot')!)).toEqual(merged.snapshot);
  });

  it('a later page\'s article of unknown time goes behind the held list; known ones keep their time', () => {
    const undated = { ...article(50), publishedAt: '2026-12-16T10:00:00.000Z' };
    const older = article(20);
    const merged = newsSource.mergePage(held, pageOf([undated, older], [undated.id]))!;
    const oldestHeld = Date.parse(held.articles[9].publishedAt);
    expect(merged.snapshot.articles.slice(9).map((a) => [a.id, a.publishedAt])).toEqual([
      [held.articles[9].id, held.articles[9].publishedAt],
      [undated.id, new Date(oldestHeld - 1).toISOString()],
      [older.id, older.publishedAt],
    ]);
    // nothing held: the page stands as it came
    expect(newsSource.mergePage(null, pageOf([undated], [undated.id]))!.snapshot.articles).toEqual([undated]);
  });

  it('the first page asked for follows the stored articles', () => {
    expect(newsSource.firstNextPage(null)).toBe(1);
    expect(newsSource.firstNextPage({ ...held, articles: range(0, 25) })).toBe(3);
  });
});

describe('useNews', () => {
  it('a failing page keeps list and page; the next try asks for the same page', async () => {
    localStorage.setItem('velmora:news-snapshot', JSON.stringify({ ...held, articles: range(0, 20) }));
    let page3 = new Response('<p>no cards</p>');
    const fetch = stubFixtureFetch({
      '/api/rsi-news': () => new Promise<Response>(() => undefined),
      '/api/rsi-news?page=3': () => page3,
    });
    const { result } = renderHook(() => useNews(10));
    expect(result.current).toMatchObject({ usingCache: true, hasMore: true });

    await act(() => result.current.loadMore());
    expect(result.current).toMatchObject({
      error: 'The RSI Comm-Link page did not include any news articles.',
      hasMore: true,
      isLoadingMore: false,
    });
    expect(result.current.snapshot?.articles).toHaveLength(20);

    page3 = new Response(listHtml(20, 10));
    await act(() => result.current.loadMore());
    expect(result.current).toMatchObject({ error: null, usingCache: false, hasMore: true });
    expect(result.current.snapshot?.articles).toHaveLength(30);
    expect(askedFor(fetch)).toEqual(['/api/rsi-news', '/api/rsi-news?page=3', '/api/rsi-news?page=3']);
  });

  it('a refresh failure without a message has the feed\'s own text', async () => {
    stubFixtureFetch({ '/api/rsi-news': () => Promise.reject(new Error('')) });
    const { result } = renderHook(() => useNews(10));
    await waitFor(() => expect(result.current.error).toBe('Could not refresh RSI news.'));
  });
});
