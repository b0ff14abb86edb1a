import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  fetchGuides,
  guideTopic,
  guidesCacheKey,
  invalidGuideResponse,
  readGuidesCache,
  unexpectedPagination,
  videoEmbedUrl,
} from './guidesClient';

const origin = 'https://support.robertsspaceindustries.com';
const api = `${origin}/api/v2/help_center/en-us`;
const first = `${api}/categories/360000783053/articles.json?per_page=100`;
const proxied = (address: string) => '/api/rsi-guides' + address.slice(origin.length);

const article = (id: unknown, more: Record<string, unknown> = {}) => ({ id, title: `Guide ${id}`, body: `<p>${id}</p>`, ...more });

// Pages by their address; any other address answers 404.
function servePages(pages: Record<string, unknown>) {
  const byPath = new Map(Object.entries(pages).map(([address, page]) => [proxied(address), page]));
  const fetch = vi.fn(async (input: RequestInfo | URL) => {
    const page = byPath.get(String(input));
    if (page instanceof Response) return page;
    return page === undefined ? new Response('missing', { status: 404 }) : Response.json(page);
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

const signal = () => new AbortController().signal;
const pageAddress = (n: number) => `${api}/categories/360000783053/articles.json?page=${n}&per_page=100`;

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('the guide walk', () => {
  it('follows next_page, keeps the first place of a repeat with its last content, and skips malformed articles', async () => {
    const fetch = servePages({
      [first]: {
        articles: [
          article(1, { updated_at: '2026-01-02T03:04:05Z' }),
          article(2, { draft: true }),
          article('3'),
          article(4.5),
          article(5, { title: 7 }),
          article(6, { body: null }),
          null,
          article(7, { title: 'Your first ship' }),
        ],
        next_page: pageAddress(2),
      },
      [pageAddress(2)]: { articles: [article(8), article(1, { title: 'Guide 1, newer' })], next_page: null },
    });
    const guides = await fetchGuides(signal());
    expect(guides.map((guide) => [guide.id, guide.title, guide.group])).toEqual([
      [1, 'Guide 1, newer', 'Getting Started'],
      [7, 'Your first ship', 'Ships & Travel'],
      [8, 'Guide 8', 'Getting Started'],
    ]);
    expect(guides[2]).toEqual({
      id: 8,
      title: 'Guide 8',
      body: '<p>8</p>',
      url: `${origin}/hc/en-us/articles/8`,
      updated: '',
      group: 'Getting Started',
    });
    expect(fetch.mock.calls.map(([input]) => String(input))).toEqual([proxied(first), proxied(pageAddress(2))]);
  });

  it.each<[string, string, number]>([
    ['another host', 'https://evil.example.invalid/api/v2/help_center/en-us/x.json', 1],
    ['http on the help centre', `http://support.robertsspaceindustries.com/api/v2/help_center/en-us/x.json`, 1],
    ['another path on the help centre', `${origin}/hc/en-us/articles/1`, 1],
    ['another locale', `${origin}/api/v2/help_center/de/x.json`, 1],
    ['an address read before', first, 1],
    ['an empty text', '', 1],
    ['a relative address', '/api/v2/help_center/en-us/x.json', 1],
  ])('fails on a next_page to %s, requesting nothing more', async (_case, next, requests) => {
    const fetch = servePages({ [first]: { articles: [article(1)], next_page: next } });
    await expect(fetchGuides(signal())).rejects.toThrow(unexpectedPagination);
    expect(fetch).toHaveBeenCalledTimes(requests);
  });

  it.each<[string, number, string | null]>([
    ['20 pages load', 20, null],
    ['a 21st page fails after exactly 20 requests', 21, unexpectedPagination],
  ])('%s', async (_case, pages, failure) => {
    const addresses = [first, ...Array.from({ length: pages - 1 }, (_, i) => pageAddress(i + 2))];
    const fetch = servePages(
      Object.fromEntries(
        addresses.map((address, i) => [address, { articles: [article(i + 1)], next_page: addresses[i + 1] ?? null }]),
      ),
    );
    const walk = fetchGuides(signal());
    if (failure) await expect(walk).rejects.toThrow(failure);
    else expect(await walk).toHaveLength(20);
    expect(fetch).toHaveBeenCalledTimes(20);
  });

  it.each<[string, unknown, string]>([
    ['a non-OK answer', new Response('busy', { status: 503 }), 'RSI guides returned 503.'],
    ['a body that is not JSON', new Response('<html>busy</html>'), invalidGuideResponse],
    ['articles that are not a list', { articles: { 1: article(1) } }, invalidGuideResponse],
    ['an answer that is a list', [article(1)], invalidGuideResponse],
  ])('fails on %s', async (_case, answer, message) => {
    servePages({ [first]: answer });
    await expect(fetchGuides(signal())).rejects.toThrow(message);
  });
});

describe('guide topics', () => {
  it.each([
    ['Shopping for your first Ship', 'Ships & Travel'],
    ['Running MISSIONS', 'Activities'],
    ['Relationship advice', 'Ships & Travel'],
    ['Playing with Friends on your ship', 'Community'],
    ['Commodities and currencies', 'Activities'],
    ['Equipping armor', 'Equipment & Daily Life'],
    ['Daily life in the verse', 'Equipment & Daily Life'],
    ['Now leaving Area18', 'Ships & Travel'],
    ['Controls and keybinds', 'Getting Started'],
  ])('%s is %s', (title, topic) => {
    expect(guideTopic(title)).toBe(topic);
  });
});

describe('video addresses', () => {
  const id = 'dQw4w9WgXcQ';
  const embed = `https://www.youtube-nocookie.com/embed/${id}`;
  it.each<[string, string | null]>([
    [`https://www.youtube.com/watch?v=${id}`, embed],
    [`https://youtube.com/watch?feature=x&v=${id}`, embed],
    [`https://youtu.be/${id}`, embed],
    [`https://www.youtube.com/embed/${id}?start=4`, embed],
    [`https://youtube-nocookie.com/shorts/${id}`, embed],
    // a present but invalid v is no video, whatever the path says
    [`https://www.youtube.com/embed/${id}?v=short`, null],
    [`https://youtu.be/${id.slice(0, 10)}`, null],
    [`https://youtu.be/${id}x`, null],
    [`https://www.youtube.com/watch?v=${id.slice(0, 10)}!`, null],
    [`http://www.youtube.com/watch?v=${id}`, null],
    [`https://youtube.com.example.invalid/watch?v=${id}`, null],
    [`https://notyoutube.com/watch?v=${id}`, null],
    [`https://m.youtube.com/watch?v=${id}`, null],
    [`https://www.youtube.com/channel/${id}`, null],
    ['https://vimeo.com/76979871', 'https://player.vimeo.com/video/76979871'],
    ['https://player.vimeo.com/video/76979871', 'https://player.vimeo.com/video/76979871'],
    ['https://vimeo.com/channels/staff/76979871', 'https://player.vimeo.com/video/76979871'],
    ['https://vimeo.com/abc76979871', null],
    ['https://vimeo.com.example.invalid/76979871', null],
    ['not an address', null],
  ])('%s', (address, expected) => {
    expect(videoEmbedUrl(address)).toBe(expected);
  });
});

describe('the stored guides', () => {
  const guide = { id: 1, title: 'Guide', body: '<p>x</p>', url: `${origin}/hc/en-us/articles/1`, updated: '', group: 'Getting Started' };
  it.each<[string, unknown, boolean]>([
    ['a valid list', { guides: [guide], fetched: 5 }, true],
    ['fetched as text', { guides: [guide], fetched: '5' }, false],
    ['fetched not finite', { guides: [guide], fetched: null }, false],
    ['guides not a list', { guides: {}, fetched: 5 }, false],
    ['a guide without a text body', { guides: [guide, { ...guide, body: 1 }], fetched: 5 }, false],
    ['a guide without a url', { guides: [{ ...guide, url: undefined }], fetched: 5 }, false],
  ])('%s', (_case, stored, valid) => {
    localStorage.setItem(guidesCacheKey, JSON.stringify(stored));
    expect(readGuidesCache() !== null).toBe(valid);
  });
});
