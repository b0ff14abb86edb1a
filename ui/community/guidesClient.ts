// The help centre's starter guides: the paged article list, their topics, the
// stored list, and the video addresses found in article bodies.
import { isRecord } from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { serviceHosts, serviceRoot } from '../frame/services';
import { readStoredJson, storeJson } from '../frame/webStorage';

export interface Guide {
  id: number;
  title: string;
  body: string;
  url: string;
  updated: string;
  group: GuideTopic;
}

export const guideTopics = ['Getting Started', 'Ships & Travel', 'Activities', 'Equipment & Daily Life', 'Community'] as const;
export type GuideTopic = (typeof guideTopics)[number];

export interface GuidesCache {
  guides: Guide[];
  // ms since the epoch
  fetched: number;
}

export const guidesCacheKey = 'keldra:guides:v1';
export const unexpectedPagination = 'Unexpected RSI guide pagination.';
export const invalidGuideResponse = 'RSI returned an invalid guide response.';
const articlesPath = '/api/v2/help_center/en-us/';
const maxPages = 20;

export const newPlayersCategory = '/hc/en-us/categories/360000783053-New-Players';

// Tested in order on the lower-cased title; the first match wins.
const topicRules: readonly (readonly [GuideTopic, readonly string[]])[] = [
  ['Community', ['friends', 'multiplayer', 'involved', 'galactapedia', 'welcome hub']],
  ['Ships & Travel', ['ship', 'vehicle', 'land your', 'locations', 'now leaving']],
  ['Activities', ['commodit', 'mission', 'contract', 'currenc']],
  ['Equipment & Daily Life', ['equipping', 'shopping', 'daily life']],
];

export function guideTopic(title: string): GuideTopic {
  const lower = title.toLowerCase();
  return topicRules.find(([, words]) => words.some((word) => lower.includes(word)))?.[0] ?? 'Getting Started';
}

function helpCentreOrigin(): string {
  return serviceRoot('helpCentre');
}

// The address when the walk may request it: on the help centre, under its
// articles interface, not asked before, fewer than 20 asked so far.
function checkedPage(address: unknown, asked: ReadonlySet<string>): URL {
  let url: URL;
  try {
    url = new URL(typeof address === 'string' ? address : '');
  } catch {
    throw new Error(unexpectedPagination);
  }
  if (url.origin !== helpCentreOrigin() || !url.pathname.startsWith(articlesPath)) throw new Error(unexpectedPagination);
  if (asked.has(url.href) || asked.size >= maxPages) throw new Error(unexpectedPagination);
  return url;
}

async function fetchPage(url: URL, signal: AbortSignal): Promise<Record<string, unknown>> {
  const response = await fetchRemote(url.href, '/api/rsi-guides' + url.pathname + url.search, signal);
  if (!response.ok) throw new Error(`RSI guides returned ${response.status}.`);
  let answer: unknown;
  try {
    answer = await response.json();
  } catch (failure) {
    if (signal.aborted) throw failure;
    throw new Error(invalidGuideResponse);
  }
  if (!isRecord(answer) || !Array.isArray(answer.articles)) throw new Error(invalidGuideResponse);
  return answer;
}

function toGuide(article: unknown): Guide | null {
  if (!isRecord(article) || article.draft) return null;
  const { id, title, body } = article;
  if (typeof title !== 'string' || typeof body !== 'string' || typeof id !== 'number' || !Number.isSafeInteger(id)) return null;
  return {
    id,
    title,
    body,
    url: `${helpCentreOrigin()}/hc/en-us/articles/${id}`,
    updated: typeof article.updated_at === 'string' ? article.updated_at : '',
    group: guideTopic(title),
  };
}

// Every page of the new-players category. A page address that leaves the
// help centre's articles interface, comes again, or would be the 21st fails
// the whole walk: nothing of it is kept.
export async function fetchGuides(signal: AbortSignal): Promise<Guide[]> {
  const asked = new Set<string>();
  const guides = new Map<number, Guide>();
  let next: unknown = `${helpCentreOrigin()}${articlesPath}categories/360000783053/articles.json?per_page=100`;
  for (;;) {
    const url = checkedPage(next, asked);
    asked.add(url.href);
    const page = await fetchPage(url, signal);
    for (const article of page.articles as unknown[]) {
      const guide = toGuide(article);
      // a repeat keeps the first one's place
      if (guide) guides.set(guide.id, guide);
    }
    if (typeof page.next_page !== 'string') return [...guides.values()];
    next = page.next_page;
  }
}

function isGuide(value: unknown): boolean {
  return isRecord(value) && typeof value.body === 'string' && typeof value.title === 'string' && typeof value.url === 'string';
}

export function readGuidesCache(): GuidesCache | null {
  const stored = readStoredJson(guidesCacheKey);
  if (!isRecord(stored) || typeof stored.fetched !== 'number' || !Number.isFinite(stored.fetched)) return null;
  if (!Array.isArray(stored.guides) || !stored.guides.every(isGuide)) return null;
  return { guides: stored.guides as Guide[], fetched: stored.fetched };
}

export function writeGuidesCache(cache: GuidesCache): void {
  storeJson(guidesCacheKey, cache);
}

const youtubeId = /^[A-Za-z0-9_-]{11}$/;

function withoutWww(host: string): string {
  return host.replace(/^www\./, '');
}

// The embed address of a YouTube or Vimeo video address, else null.
export function videoEmbedUrl(address: string): string | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:') return null;
  const [youtube, , shortLinks, embedHost, vimeo, vimeoPlayer] = serviceHosts('videoHosts');
  const host = withoutWww(url.hostname);
  if (host === withoutWww(youtube) || host === withoutWww(embedHost) || host === withoutWww(shortLinks)) {
    let id: string | null = null;
    if (host === withoutWww(shortLinks)) id = url.pathname.slice(1);
    else if (url.searchParams.has('v')) id = url.searchParams.get('v');
    else {
      const [first, second] = url.pathname.split('/').slice(1);
      if (first === 'embed' || first === 'shorts') id = second ?? null;
    }
    return id !== null && youtubeId.test(id) ? `https://${embedHost}/embed/${id}` : null;
  }
  if (host === withoutWww(vimeo) || host === withoutWww(vimeoPlayer)) {
    const id = /(?:^|\/)(?:video\/)?(\d+)$/.exec(url.pathname)?.[1];
    return id ? `https://${vimeoPlayer}/video/${id}` : null;
  }
  return null;
}
