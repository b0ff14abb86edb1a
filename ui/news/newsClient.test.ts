import { afterEach, describe, expect, it, vi } from 'vitest';
import { askedFor, readApiFixture, stubFixtureFetch } from '../test/fixtureFetch';
import {
  collapseWhitespace,
  extractArticleText,
  fetchNewsPage,
  loadNewsArticleBody,
  newsCategory,
  parseNewsListPage,
  relativeTime,
} from './newsClient';

const site = 'https://robertsspaceindustries.com';
const weekly = `${site}/comm-link/transmission/20001-This-Week-In-Star-Citizen`;
const galactapedia = `${site}/comm-link/transmission/20005-Galactapedia-Update`;
const articlePath = 'rsi-comm-link/en/comm-link/transmission/20001-This-Week-In-Star-Citizen.html';

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('relative times', () => {
  it.each([
    ['', '2026-03-20T12:00:00.000Z', '2026-03-20T12:00:00.000Z'],
    ['Just now', '2026-03-20T12:00:00.000Z', '2026-03-20T12:00:00.000Z'],
    ['moments ago', '2026-03-20T12:00:00.000Z', '2026-03-20T12:00:00.000Z'],
    ['yesterday', '2026-03-01T12:00:00.000Z', '2026-02-28T12:00:00.000Z'],
    ['1 minute ago', '2026-03-20T12:00:00.000Z', '2026-03-20T11:59:00.000Z'],
    ['3 Hours Ago', '2026-03-20T02:00:00.000Z', '2026-03-19T23:00:00.000Z'],
    ['10  days\tago', '2026-03-20T12:00:00.000Z', '2026-03-10T12:00:00.000Z'],
    ['2 weeks ago', '2026-03-20T12:00:00.000Z', '2026-03-06T12:00:00.000Z'],
    // the day the target month lacks rolls over, as the UTC month field does
    ['1 month ago', '2026-03-31T12:00:00.000Z', '2026-03-03T12:00:00.000Z'],
    ['14 months ago', '2026-03-15T12:00:00.000Z', '2025-01-15T12:00:00.000Z'],
    ['1 year ago', '2024-02-29T12:00:00.000Z', '2023-03-01T12:00:00.000Z'],
  ])('"%s" at %s is %s', (text, fetchedAt, expected) => {
    expect(relativeTime(text, fetchedAt)).toBe(expected);
  });

  it.each(['an hour ago', 'Dec 01 2026', '3 hours', 'in 3 hours', '3 fortnights ago', '99999999999 years ago'])(
    '"%s" is not a relative time the feed knows',
    (text) => {
      expect(relativeTime(text, '2026-03-20T12:00:00.000Z')).toBeNull();
    },
  );
});

describe('list page', () => {
  it.each([
    ['Inside Star Citizen', 'video', '/comm-link/a', 'Video'],
    ['Inside this week in star citizen', 'post', '/comm-link/a', 'Weekly'],
    ['Roadmap Roundup - May', 'post', '/comm-link/a', 'Roadmap'],
    ['Star Citizen Monthly Report', 'post', '/comm-link/a', 'Report'],
    ['How we prevent crashes', 'post', '/comm-link/engineering/a', 'Event'],
    ['Bar Citizen in Austin', 'post', '/comm-link/a', 'Event'],
    ['FREE FLY week', 'post', '/comm-link/a', 'Event'],
    ['Server Meshing', 'post', '/comm-link/Engineering/a', 'Engineering'],
    ['Patch 4.2', 'post', '/comm-link/transmission/a', 'News'],
  ])('"%s" (%s, %s) is %s', (title, type, url, category) => {
    expect(newsCategory(title, type, url)).toBe(category);
  });

  it('reads the cards of the fixture: drops, times, summaries, comment counts', async () => {
    const fetchedAt = '2026-03-31T12:00:00.000Z';
    const snapshot = parseNewsListPage(await readApiFixture('rsi-news.html'), fetchedAt);
    expect(snapshot.fetchedAt).toBe(fetchedAt);
    // dropped: a link off the Comm-Link, an empty title, an anchor without the card class
    expect(snapshot.articles).toEqual([
      {
        id: weekly,
        title: 'This Week in Star Citizen',
        url: weekly,
        publishedAt: '2026-03-31T09:00:00.000Z',
        summary: 'The week ahead: a new patch, a Bar Citizen and more.',
        category: 'Weekly',
        comments: 12,
      },
      expect.objectContaining({ category: 'Video', publishedAt: '2026-03-30T12:00:00.000Z', comments: 4 }),
      // no type element: a post, so the address decides
      expect.objectContaining({
        title: 'Server Meshing Q&A',
        category: 'Engineering',
        publishedAt: '2026-03-17T12:00:00.000Z',
        comments: 0,
      }),
      // "an hour ago" is not in the table: the fetch time
      {
        id: `${site}/comm-link/transmission/20004-Ship-Showdown-Finals`,
        title: 'Ship Showdown 2956: The Finals',
        url: `${site}/comm-link/transmission/20004-Ship-Showdown-Finals`,
        publishedAt: fetchedAt,
        summary: 'Official RSI Comm-Link update.',
        category: 'Event',
        comments: 0,
      },
      expect.objectContaining({ id: galactapedia, publishedAt: '2026-03-03T12:00:00.000Z', comments: 7 }),
    ]);
  });

  it('a page without usable cards fails', () => {
    const page = '<a class="content-block2 hub-block" href="/en/pledge/x"><div class="title">Sale</div></a>';
    expect(() => parseNewsListPage(page)).toThrow('The RSI Comm-Link page did not include any news articles.');
  });

  it('collapseWhitespace turns no-break spaces and runs into single spaces', () => {
    expect(collapseWhitespace('\u00a0 a\u00a0\u00a0b \n\t c ')).toBe('a b c');
  });
});

describe('article text', () => {
  it('assembles the fixture article from its blocks, embedded bodies and structured content', async () => {
    expect(extractArticleText(await readApiFixture(articlePath))).toBe(
      [
        '## This Week in Star Citizen',
        'Greetings, Citizens!',
        '• Monday: Inside Star Citizen.',
        '• Tuesday: patch notes',
        'Fly safe.',
        'See you in the verse.',
        'Greetings, Citizens!',
        '## Schedule',
        'Friday: Star Citizen Live.',
        '## Event Calendar',
        '## Bar Citizen',
        'Meet the team in Austin.',
        'Headerless body',
      ].join('\n\n'),
    );
  });

  it.each([
    ['the first content body without a layout root', '<p>outside</p><div class="alexandria-content-body"><p>inside</p></div>', 'inside'],
    ['the document body without either', '<main><h3>Title</h3><p>Text</p></main>', '## Title\n\nText'],
    ['a parent that is a list item holds its blocks', '<li><p>one</p><p>two</p></li>', '• one two'],
    ['an attribute tag needs its whole name', '<div body="<path/>plain"></div><p>only</p>', 'only'],
    ['an upper-case embedded tag counts', '<div content-body="<P>embedded</P>"></div>', 'embedded'],
    ['a structured text without blocks under a heading key', `<i :copy='{"subtitle":"Sub","paragraph":"Para"}'></i>`, '## Sub\n\nPara'],
    ['a hidden object hides its children', `<i :sections='[{"isDisplayed":false,"items":[{"text":"no"}]},{"text":"yes"}]'></i>`, 'yes'],
  ])('%s', (_, html, expected) => {
    expect(extractArticleText(html)).toBe(expected);
  });

  it('an article without text fails', () => {
    expect(() => extractArticleText('<div id="layout-system"><p> </p><nav><p>menu</p></nav></div>')).toThrow(
      'The RSI Comm-Link article did not include readable text.',
    );
  });
});

describe('requests', () => {
  it.each([
    [1, '/api/rsi-news', true],
    [2, '/api/rsi-news?page=2', false],
  ])('page %i asks for %s; only page 1 is stored', async (page, path, stored) => {
    const fetch = stubFixtureFetch();
    const snapshot = await fetchNewsPage(page);
    expect(askedFor(fetch)).toEqual([path]);
    expect(localStorage.getItem('velmora:news-snapshot')).toBe(stored ? JSON.stringify(snapshot) : null);
  });

  it('a non-OK answer names its status', async () => {
    stubFixtureFetch({ '/api/rsi-news': () => new Response('busy', { status: 503 }) });
    await expect(fetchNewsPage()).rejects.toThrow('RSI Comm-Link returned 503.');
  });

  it('an article path gains "/en" in the preview; the text is cached and served from the cache', async () => {
    const fetch = stubFixtureFetch();
    const text = await loadNewsArticleBody(weekly);
    expect(text).toMatch(/^## This Week in Star Citizen/);
    expect(await loadNewsArticleBody(weekly)).toBe(text);
    expect(askedFor(fetch)).toEqual(['/api/rsi-comm-link/en/comm-link/transmission/20001-This-Week-In-Star-Citizen']);
    expect(JSON.parse(localStorage.getItem('velmora:news-details:v3')!)[weekly]).toMatchObject({ content: text });
  });

  it('keeps the 20 newest article texts', async () => {
    const key = 'velmora:news-details:v3';
    const full = Object.fromEntries(
      Array.from({ length: 20 }, (_, i) => [`${site}/comm-link/transmission/${i}-Old`, { content: `text ${i}`, fetchedAt: new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString() }]),
    );
    localStorage.setItem(key, JSON.stringify(full));
    stubFixtureFetch();
    await loadNewsArticleBody(weekly);
    const kept = Object.keys(JSON.parse(localStorage.getItem(key)!));
    expect(kept).toHaveLength(20);
    expect(kept).toContain(weekly);
    expect(kept).not.toContain(`${site}/comm-link/transmission/0-Old`);
  });

  it('an article that names its content page takes the text from that page only', async () => {
    const fetch = stubFixtureFetch();
    expect(await loadNewsArticleBody(galactapedia)).toBe(
      '## Galactapedia Update\n\nTwelve new entries cover the systems of the empire.',
    );
    expect(askedFor(fetch)).toEqual([
      '/api/rsi-comm-link/en/comm-link/transmission/20005-Galactapedia-Update',
      '/api/rsi-comm-link/alexandria/20005/content.html',
    ]);
  });

  it.each([
    ['an empty name is none', `<p>own text</p><script>const s3Url = "";</script>`, [], 'own text'],
    ['a longer name is not the constant', `<p>own text</p><script>const s3UrlBase = "/x";</script>`, [], 'own text'],
    ['a relative name resolves against its article', `<script>const s3Url='../content/7.html'</script>`, ['/api/rsi-comm-link/en/comm-link/content/7.html'], 'content'],
  ])('%s', async (_, page, more, expected) => {
    const article = `${site}/en/comm-link/transmission/7-A`;
    const fetch = stubFixtureFetch({
      '/api/rsi-comm-link/en/comm-link/transmission/7-A': () => new Response(page),
      '/api/rsi-comm-link/en/comm-link/content/7.html': () => new Response('<p>content</p>'),
    });
    expect(await loadNewsArticleBody(article)).toBe(expected);
    expect(askedFor(fetch)).toEqual(['/api/rsi-comm-link/en/comm-link/transmission/7-A', ...more]);
  });

  it('a failed article load rejects and caches nothing', async () => {
    stubFixtureFetch();
    await expect(loadNewsArticleBody(`${site}/comm-link/transmission/1-missing`)).rejects.toThrow('RSI Comm-Link returned 404.');
    expect(localStorage.length).toBe(0);
  });
});
