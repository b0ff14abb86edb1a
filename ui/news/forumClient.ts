// The announcements and patch-notes feeds: boards of the publisher's Spectrum
// forum, read from the structured data (JSON-LD) each page embeds, never from
// its visible markup.
import { fetchRemote } from '../frame/remote';
import { isRecord, readNumber, readText } from '../frame/outsideData';
import { safeOutsideUrl, serviceRoot, serviceUrl } from '../frame/services';
import { readStoredJson, storeJson } from '../frame/webStorage';
import { boundedTextCache, type TextCache } from './textCache';
import { readMarkup } from '../frame/inertMarkup';

export interface ForumThread {
  // The thread's absolute address, equal to `url`.
  id: string;
  title: string;
  url: string;
  publishedAt: string;
  author: string;
  replies: number;
  views: number;
  votes: number;
}

export type PatchNoteChannel = 'Hotfix' | 'PTU' | 'LIVE' | 'Release';

export interface PatchNote extends ForumThread {
  channel: PatchNoteChannel;
}

export interface AnnouncementsSnapshot {
  fetchedAt: string;
  announcements: ForumThread[];
}

export interface PatchNotesSnapshot {
  fetchedAt: string;
  notes: PatchNote[];
}

export const announcementsSnapshotKey = 'keldra:announcements-snapshot:v1';
export const patchNotesSnapshotKey = 'velmora:patch-notes-snapshot';

interface ForumBoard {
  // The board's path on the publisher's site.
  path: string;
  // The preview's address of page 1; later pages go through "/api/rsi-spectrum".
  firstPagePreview: string;
  noThreadList: string;
  badThreadDate: string;
  noFullText: string;
  texts: TextCache;
}

const announcementsBoard: ForumBoard = {
  path: '/spectrum/community/SC/forum/1',
  firstPagePreview: '/api/rsi-spectrum/spectrum/community/SC/forum/1',
  noThreadList: 'The Spectrum announcements page did not include a structured thread list.',
  badThreadDate: 'The Spectrum announcements page included an invalid thread date.',
  noFullText: 'Spectrum did not include the full announcement.',
  texts: boundedTextCache('keldra:announcement-details:v1', 30),
};

const patchNotesBoard: ForumBoard = {
  path: '/spectrum/community/SC/forum/190048',
  firstPagePreview: '/api/rsi-patch-notes',
  noThreadList: 'The Spectrum patch-notes page did not include a structured thread list.',
  badThreadDate: 'The Spectrum patch-notes page included an invalid thread date.',
  noFullText: 'Spectrum did not include the full patch-note article.',
  texts: boundedTextCache('velmora:patch-note-details:v2', 20),
};

// ---- forum text

const bugFixTitle = 'Bug Fixes(?: & Technical(?: Updates)?)?';

// Line breaks before the section phrases the full-text renderer recognises,
// in the flat text of a post.
const forumTextSteps: readonly [RegExp, string][] = [
  [/\r\n?/g, '\n'],
  [/[ \t]{5,}/g, '\n'],
  [/!\s+(?=Patch should now show:)/gi, '!\n\n'],
  [/\s+(?=Testing\/Feedback Focus\b)/gi, '\n'],
  [/[ \t]{2,}(?=Known Issues\b)/gi, '\n'],
  [new RegExp(`[ \\t]{2,}(?=${bugFixTitle}\\b)`, 'gi'), '\n'],
  [new RegExp(`(${bugFixTitle})\\s+-\\s+`, 'gi'), '$1\n'],
  [/\s+(?=(?:Potential Fix|Partial Fix|Workaround):)/gi, '\n'],
];

export function normalizeForumText(raw: string): string {
  let result = readText(raw);
  for (const [pattern, replacement] of forumTextSteps) result = result.replace(pattern, replacement);
  const lines: string[] = [];
  for (const line of result.split('\n').map((l) => l.trim())) {
    const previous = lines.length ? lines[lines.length - 1] : '';
    if (line === '' && previous === '') continue;
    lines.push(line);
  }
  return lines.join('\n').trim();
}

export function patchNoteChannel(title: string): PatchNoteChannel {
  const lower = readText(title).toLowerCase();
  if (lower.includes('hotfix')) return 'Hotfix';
  if (lower.includes('ptu')) return 'PTU';
  if (lower.includes('live')) return 'LIVE';
  return 'Release';
}

// ---- structured data

// Every ld+json script's JSON, in document order; a text that does not parse is skipped.
function structuredData(html: string): unknown[] {
  return readMarkup(html, 'text/html', (document) => {
    const found: unknown[] = [];
    for (const script of document.querySelectorAll('script')) {
      if (script.getAttribute('type') !== 'application/ld+json') continue;
      try {
        found.push(JSON.parse(script.textContent ?? ''));
      } catch {
        // a broken block does not hide the others
      }
    }
    return found;
  });
}

function ofType(value: unknown, type: string): value is Record<string, unknown> {
  return isRecord(value) && value['@type'] === type;
}

function interactionCount(statistics: unknown, typeSuffix: string): number {
  if (!Array.isArray(statistics)) return 0;
  const entry = statistics.find(
    (s) => isRecord(s) && typeof s.interactionType === 'string' && s.interactionType.endsWith(typeSuffix),
  ) as Record<string, unknown> | undefined;
  return entry ? readNumber(entry.userInteractionCount) : 0;
}

function timeOf(iso: string): number {
  const time = Date.parse(iso);
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

// Newest first; equal times keep their order.
export function newestFirst<T extends { publishedAt: string }>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => timeOf(b.publishedAt) - timeOf(a.publishedAt) || 0);
}

function parseThreadList(html: string, board: ForumBoard): ForumThread[] {
  const collection = structuredData(html).find(
    (d) => ofType(d, 'CollectionPage') && ofType(d.mainEntity, 'ItemList'),
  ) as { mainEntity: Record<string, unknown> } | undefined;
  const elements = collection?.mainEntity.itemListElement;
  if (!Array.isArray(elements)) throw new Error(board.noThreadList);
  const threads: ForumThread[] = [];
  for (const element of elements) {
    const item = isRecord(element) ? element.item : undefined;
    if (!isRecord(item)) continue;
    // `headline` is the schema's other title member
    const title = readText(item.name) || readText(item.headline);
    const given = readText(item.url);
    const published = readText(item.datePublished);
    if (!title || !given || !published) continue;
    // a relative address resolves against its board
    const url = safeOutsideUrl(given, `${serviceRoot('publisherSite')}${board.path}/`);
    if (!url) continue;
    const date = new Date(published);
    if (Number.isNaN(date.getTime())) throw new Error(board.badThreadDate);
    const author = isRecord(item.author) ? readText(item.author.name) : '';
    threads.push({
      id: url,
      title,
      url,
      publishedAt: date.toISOString(),
      author: author || 'CIG',
      replies: interactionCount(item.interactionStatistic, 'ReplyAction'),
      views: interactionCount(item.interactionStatistic, 'ViewAction'),
      votes: interactionCount(item.interactionStatistic, 'LikeAction'),
    });
  }
  return newestFirst(threads);
}

export function parseAnnouncementsPage(html: string, fetchedAt = new Date().toISOString()): AnnouncementsSnapshot {
  return { fetchedAt, announcements: parseThreadList(html, announcementsBoard) };
}

export function parsePatchNotesPage(html: string, fetchedAt = new Date().toISOString()): PatchNotesSnapshot {
  const notes = parseThreadList(html, patchNotesBoard).map((t) => ({ ...t, channel: patchNoteChannel(t.title) }));
  return { fetchedAt, notes };
}

function parseFullText(html: string, board: ForumBoard): string {
  const post = structuredData(html).find((d) => ofType(d, 'DiscussionForumPosting') && readText(d.articleBody) !== '') as
    | Record<string, unknown>
    | undefined;
  if (!post) throw new Error(board.noFullText);
  return normalizeForumText(readText(post.articleBody));
}

export function parseAnnouncementBody(html: string): string {
  return parseFullText(html, announcementsBoard);
}

export function parsePatchNoteBody(html: string): string {
  return parseFullText(html, patchNotesBoard);
}

// ---- requests

async function spectrumText(remoteUrl: string, previewUrl: string): Promise<string> {
  const answer = await fetchRemote(remoteUrl, previewUrl);
  if (!answer.ok) throw new Error(`Spectrum returned ${answer.status}.`);
  return answer.text();
}

function fetchBoardPage(board: ForumBoard, page: number): Promise<string> {
  const query = page > 1 ? `?page=${page}` : '';
  const preview = page > 1 ? `/api/rsi-spectrum${board.path}${query}` : board.firstPagePreview;
  return spectrumText(serviceUrl('publisherSite', board.path + query), preview);
}

export async function fetchAnnouncementsPage(page = 1): Promise<AnnouncementsSnapshot> {
  const snapshot = parseAnnouncementsPage(await fetchBoardPage(announcementsBoard, page));
  if (page === 1) storeJson(announcementsSnapshotKey, snapshot);
  return snapshot;
}

export async function fetchPatchNotesPage(page = 1): Promise<PatchNotesSnapshot> {
  const snapshot = parsePatchNotesPage(await fetchBoardPage(patchNotesBoard, page));
  if (page === 1) storeJson(patchNotesSnapshotKey, snapshot);
  return snapshot;
}

async function loadFullText(address: string, board: ForumBoard, parse: (html: string) => string): Promise<string> {
  const cached = board.texts.read(address);
  if (cached !== null) return cached;
  const target = new URL(address, serviceRoot('publisherSite'));
  const content = parse(await spectrumText(address, `/api/rsi-spectrum${target.pathname}${target.search}`));
  board.texts.add(address, content);
  return content;
}

export function loadAnnouncementBody(address: string): Promise<string> {
  return loadFullText(address, announcementsBoard, parseAnnouncementBody);
}

export function loadPatchNoteBody(address: string): Promise<string> {
  return loadFullText(address, patchNotesBoard, parsePatchNoteBody);
}

// ---- stored snapshots

function readStoredFeed(key: string, list: string): Record<string, unknown> | null {
  const stored = readStoredJson(key);
  return isRecord(stored) && readText(stored.fetchedAt) !== '' && Array.isArray(stored[list]) ? stored : null;
}

export function readStoredAnnouncements(): AnnouncementsSnapshot | null {
  return readStoredFeed(announcementsSnapshotKey, 'announcements') as AnnouncementsSnapshot | null;
}

export function readStoredPatchNotes(): PatchNotesSnapshot | null {
  return readStoredFeed(patchNotesSnapshotKey, 'notes') as PatchNotesSnapshot | null;
}
