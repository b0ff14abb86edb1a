// The Comm-Link news feed. There is no structured data to read: the list comes
// from the visible cards of the list page, an article's text from the article's
// markup and from the content its page carries in attributes.
import { isRecord, readText } from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { safeOutsideUrl, serviceRoot, serviceUrl } from '../frame/services';
import { readStoredJson, storeJson } from '../frame/webStorage';
import { boundedTextCache } from './textCache';
import { readMarkup } from '../frame/inertMarkup';

export type NewsCategory = 'Video' | 'Weekly' | 'Roadmap' | 'Report' | 'Event' | 'Engineering' | 'News';

export interface NewsArticle {
  // The article's absolute address, equal to `url`.
  id: string;
  title: string;
  url: string;
  publishedAt: string;
  summary: string;
  category: NewsCategory;
  comments: number;
}

export interface NewsSnapshot {
  fetchedAt: string;
  articles: NewsArticle[];
}

// A list page as the paged hook needs it: the snapshot, and the ids of the
// articles whose time text was not understood (dated at the fetch time).
export interface NewsListPage {
  snapshot: NewsSnapshot;
  undatedIds: ReadonlySet<string>;
}

export const newsSnapshotKey = 'velmora:news-snapshot';
const articleTexts = boundedTextCache('velmora:news-details:v3', 20);

const listPath = '/en/comm-link/rss';
const defaultSummary = 'Official RSI Comm-Link update.';
const noArticlesText = 'The RSI Comm-Link page did not include any news articles.';
const noRootText = 'The RSI Comm-Link article did not include a readable article body.';
const noTextText = 'The RSI Comm-Link article did not include readable text.';

export function collapseWhitespace(text: string | null | undefined): string {
  return (text ?? '').replace(/\u00a0/g, ' ').replace(/\s+/g, ' ').trim();
}

// ---- list page

const relativeUnits: Record<string, (date: Date, n: number) => void> = {
  minute: (d, n) => d.setUTCMinutes(d.getUTCMinutes() - n),
  hour: (d, n) => d.setUTCHours(d.getUTCHours() - n),
  day: (d, n) => d.setUTCDate(d.getUTCDate() - n),
  week: (d, n) => d.setUTCDate(d.getUTCDate() - 7 * n),
  // Date's own rollover: 31 March less a month is 3 March in a common year.
  month: (d, n) => d.setUTCMonth(d.getUTCMonth() - n),
  year: (d, n) => d.setUTCFullYear(d.getUTCFullYear() - n),
};

// The time a card's relative text names, or null when the text is not one
// this feed knows (the caller then uses the fetch time).
export function relativeTime(text: string, fetchedAt: string): string | null {
  const cleaned = collapseWhitespace(text).toLowerCase();
  if (cleaned === '' || cleaned === 'just now' || cleaned === 'moments ago') return fetchedAt;
  const date = new Date(fetchedAt);
  if (cleaned === 'yesterday') {
    date.setUTCDate(date.getUTCDate() - 1);
    return date.toISOString();
  }
  const match = /^(\d+) (minute|hour|day|week|month|year)s? ago$/.exec(cleaned);
  if (!match) return null;
  relativeUnits[match[2]](date, Number(match[1]));
  // A count too large for a date is no date either.
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

const eventWords = ['event', 'citizencon', 'bar citizen', 'free fly', 'festival', 'ship showdown'];

export function newsCategory(title: string, type: string, url: string): NewsCategory {
  const lowerTitle = title.toLowerCase();
  if (type.toLowerCase() === 'video') return 'Video';
  if (lowerTitle.includes('this week in star citizen')) return 'Weekly';
  if (lowerTitle.includes('roadmap roundup')) return 'Roadmap';
  if (lowerTitle.includes('monthly report')) return 'Report';
  if (eventWords.some((word) => lowerTitle.includes(word))) return 'Event';
  if (url.toLowerCase().includes('/engineering/')) return 'Engineering';
  return 'News';
}

function parseList(html: string, fetchedAt: string): NewsListPage {
  return readMarkup(html, 'text/html', (document) => listOf(document, fetchedAt));
}

function listOf(document: Document, fetchedAt: string): NewsListPage {
  const articles: NewsArticle[] = [];
  const undatedIds = new Set<string>();
  const textOf = (card: Element, selector: string) => collapseWhitespace(card.querySelector(selector)?.textContent);
  for (const card of document.querySelectorAll('a.content-block2.hub-block')) {
    const href = card.getAttribute('href') ?? '';
    const title = textOf(card, '.title');
    if (!href || !title || !href.toLowerCase().includes('/comm-link/')) continue;
    const url = safeOutsideUrl(href, serviceRoot('publisherSite'));
    if (!url) continue;
    const type = card.querySelector('.type span') ? textOf(card, '.type span') : 'post';
    const published = relativeTime(textOf(card, '.time_ago .value'), fetchedAt);
    if (published === null) undatedIds.add(url);
    const comments = /^\s*(\d+)/.exec(card.querySelector('.comments')?.textContent ?? '');
    articles.push({
      id: url,
      title,
      url,
      publishedAt: published ?? fetchedAt,
      summary: textOf(card, '.over .body') || defaultSummary,
      category: newsCategory(title, type, url),
      comments: comments ? Number.parseInt(comments[1], 10) : 0,
    });
  }
  if (articles.length === 0) throw new Error(noArticlesText);
  return { snapshot: { fetchedAt, articles }, undatedIds };
}

export function parseNewsListPage(html: string, fetchedAt = new Date().toISOString()): NewsSnapshot {
  return parseList(html, fetchedAt).snapshot;
}

// ---- article text

const blockSelector = 'h1, h2, h3, h4, h5, h6, p, li, blockquote';
// The whole tag name: "<path" is no "<p".
const blockOpeningTag = /<(?:h[1-6]|p|li|blockquote)(?=[\s/>])/i;

// A block whose parent is (or lies inside) a list item or quote is part of that block's text.
function isNested(element: Element): boolean {
  return element.parentElement?.closest('li, blockquote') != null;
}

function blockText(element: Element): string {
  const pieces: string[] = [];
  const walk = (node: Node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) pieces.push(child.textContent ?? '');
      else if (child.nodeType === Node.ELEMENT_NODE) {
        walk(child);
        pieces.push(' ');
      }
    }
  };
  walk(element);
  const text = collapseWhitespace(pieces.join(' ')).replace(/\s+([,.;:!?])/g, '$1');
  if (!text) return '';
  const tag = element.tagName.toLowerCase();
  if (/^h[1-6]$/.test(tag)) return `## ${text}`;
  return tag === 'li' ? `• ${text}` : text;
}

function blockTexts(scope: ParentNode, leaveOut?: string): string[] {
  return [...scope.querySelectorAll(blockSelector)]
    .filter((element) => !isNested(element) && !(leaveOut && element.closest(leaveOut)))
    .map(blockText);
}

const textKeys = new Set(['overline', 'title', 'subtitle', 'heading', 'paragraph', 'introduction', 'body', 'content', 'description', 'text']);
const headingKeys = new Set(['overline', 'title', 'subtitle', 'heading']);
const headerKeys = new Set(['title', 'overline', 'subtitle', 'introduction']);
const skippedKeys = new Set([
  'media', 'background', 'background-options', 'semanticTag', 'logo', 'overlay', 'callToAction', '__typename',
  'sku', 'skus', 'skuList', 'pictures', 'image', 'video', 'imageAction', 'backgroundOptions', 'animations',
  'globalAnimations', 'dispositions',
]);
const structuredAttributes = [':properties', ':content', ':question-list', ':items', ':cards', ':sections', ':copy'];

function isHidden(value: Record<string, unknown>): boolean {
  if (value.displayed === false || value.isDisplayed === false) return true;
  const large = isRecord(value.dispositions) ? value.dispositions.large : undefined;
  return isRecord(large) && large.display === false;
}

function walkStructured(value: unknown, key: string | null, out: string[]): void {
  if (typeof value === 'string') {
    if (key === null || !textKeys.has(key)) return;
    const [blocks, text] = readMarkup(value, 'text/html', ({ body }) => [blockTexts(body), collapseWhitespace(body.textContent)] as const);
    if (blocks.length > 0) {
      out.push(...blocks.filter(Boolean));
      return;
    }
    if (text) out.push(headingKeys.has(key) ? `## ${text}` : text);
  } else if (Array.isArray(value)) {
    for (const item of value) walkStructured(item, null, out);
  } else if (isRecord(value)) {
    if (isHidden(value)) return;
    const headerless = value.isHeaderDeclared === false;
    for (const [entryKey, entry] of Object.entries(value)) {
      if (skippedKeys.has(entryKey) || (headerless && headerKeys.has(entryKey))) continue;
      walkStructured(entry, entryKey, out);
    }
  }
}

// The texts of the JSON content the page's elements carry in ":"-named attributes.
export function structuredContentText(root: Element): string[] {
  const out: string[] = [];
  for (const element of root.querySelectorAll('*')) {
    for (const name of structuredAttributes) {
      const raw = element.getAttribute(name);
      if (raw === null) continue;
      let parsed: unknown;
      try {
        parsed = JSON.parse(raw);
      } catch {
        continue;
      }
      walkStructured(name === ':properties' ? (isRecord(parsed) ? parsed.componentProps : undefined) : parsed, null, out);
    }
  }
  return out;
}

export function extractArticleText(html: string): string {
  const texts = readMarkup(html, 'text/html', textsOfArticle);
  const kept = texts.filter((text, i) => text !== texts[i - 1]);
  if (kept.length === 0) throw new Error(noTextText);
  return kept.join('\n\n');
}

function textsOfArticle(document: Document): string[] {
  const root = document.querySelector('#layout-system') ?? document.querySelector('.alexandria-content-body') ?? document.body;
  if (!root) throw new Error(noRootText);
  const leaveOut = '.g-author, nav, footer';
  const embedded: string[] = [];
  for (const element of root.querySelectorAll('[body], [content-body]')) {
    for (const name of ['body', 'content-body']) {
      const value = element.getAttribute(name);
      if (value && blockOpeningTag.test(value)) {
        embedded.push(...readMarkup(value, 'text/html', ({ body }) => blockTexts(body, leaveOut)));
      }
    }
  }
  return [...blockTexts(root, leaveOut), ...embedded, ...structuredContentText(root)].filter(Boolean);
}

// ---- requests

async function commLinkText(remoteUrl: string, previewUrl: string): Promise<string> {
  const answer = await fetchRemote(remoteUrl, previewUrl);
  if (!answer.ok) throw new Error(`RSI Comm-Link returned ${answer.status}.`);
  return answer.text();
}

// The list page with the marks of its undated articles; page 1 is stored.
export async function fetchNewsListPage(page = 1): Promise<NewsListPage> {
  const query = page > 1 ? `?page=${page}` : '';
  const html = await commLinkText(serviceUrl('publisherSite', listPath + query), `/api/rsi-news${query}`);
  const listPage = parseList(html, new Date().toISOString());
  if (page === 1) storeJson(newsSnapshotKey, listPage.snapshot);
  return listPage;
}

export async function fetchNewsPage(page = 1): Promise<NewsSnapshot> {
  return (await fetchNewsListPage(page)).snapshot;
}

// The preview reaches article pages under "/api/rsi-comm-link", always in the "/en" tree.
function articlePreviewPath(address: URL): string {
  const path = address.pathname.startsWith('/en/') ? address.pathname : `/en${address.pathname}`;
  return `/api/rsi-comm-link${path}${address.search}`;
}

const s3UrlConstant = /\bconst\s+s3Url\s*=\s*["']([^"']*)["']/i;

export async function loadNewsArticleBody(address: string): Promise<string> {
  const cached = articleTexts.read(address);
  if (cached !== null) return cached;
  const article = new URL(address, serviceRoot('publisherSite'));
  const page = await commLinkText(address, articlePreviewPath(article));
  // The page may only name where its content lives; an empty name is none.
  const named = s3UrlConstant.exec(page)?.[1].trim() ?? '';
  let html = page;
  if (named) {
    const contentUrl = safeOutsideUrl(named, article.href);
    if (!contentUrl) throw new Error(noRootText);
    const content = new URL(contentUrl);
    html = await commLinkText(contentUrl, `/api/rsi-comm-link${content.pathname}${content.search}`);
  }
  const text = extractArticleText(html);
  articleTexts.add(address, text);
  return text;
}

// ---- stored snapshot

export function readStoredNews(): NewsSnapshot | null {
  const stored = readStoredJson(newsSnapshotKey);
  return isRecord(stored) && readText(stored.fetchedAt) !== '' && Array.isArray(stored.articles)
    ? (stored as unknown as NewsSnapshot)
    : null;
}
