// Which feed items the user has been shown and which new ones are still
// unread, kept across runs. Pure: the hook in useUnreadUpdates holds it.
import { isRecord } from '../frame/outsideData';

export type FeedKey = 'announcements' | 'status' | 'patch-notes' | 'news';
export const feedKeys: readonly FeedKey[] = ['announcements', 'status', 'patch-notes', 'news'];

export interface FeedItem {
  id: string;
  publishedAt: string;
}

export interface UnreadFeedState {
  // A non-empty list of this feed has been recorded.
  initialized: boolean;
  // The newest publishedAt recorded so far, in ms since the epoch.
  knownThrough: number;
  // Most recent list first.
  knownIds: string[];
  // Newest arrivals first.
  unreadIds: string[];
}

export type UnreadState = Record<FeedKey, UnreadFeedState>;

export const unreadStateKey = 'keldra:unread-updates:v1';
const knownLimit = 500;

export function freshFeedState(): UnreadFeedState {
  return { initialized: false, knownThrough: 0, knownIds: [], unreadIds: [] };
}

export function freshUnreadState(): UnreadState {
  return { announcements: freshFeedState(), status: freshFeedState(), 'patch-notes': freshFeedState(), news: freshFeedState() };
}

const textsOf = (list: unknown[]) => list.filter((id): id is string => typeof id === 'string');

function loadFeed(stored: unknown): UnreadFeedState {
  if (!isRecord(stored) || !Array.isArray(stored.knownIds) || !Array.isArray(stored.unreadIds)) return freshFeedState();
  const knownThrough = stored.knownThrough;
  return {
    initialized: Boolean(stored.initialized),
    knownThrough: typeof knownThrough === 'number' && Number.isFinite(knownThrough) ? knownThrough : 0,
    knownIds: textsOf(stored.knownIds).slice(0, knownLimit),
    unreadIds: textsOf(stored.unreadIds),
  };
}

// The state from the stored JSON value (undefined when nothing readable is stored).
export function loadUnreadState(stored: unknown): UnreadState {
  const state = freshUnreadState();
  if (!isRecord(stored)) return state;
  for (const key of feedKeys) state[key] = loadFeed(stored[key]);
  return state;
}

function timeOf(item: FeedItem): number {
  const time = Date.parse(item.publishedAt);
  return Number.isNaN(time) ? 0 : time;
}

function uniqueIds(ids: readonly string[]): string[] {
  return [...new Set(ids)];
}

// The feed's record after a list of its items arrived; the same object when
// nothing changes (so nothing is saved). The first list marks nothing unread.
export function recordFeedItems(feed: UnreadFeedState, items: readonly FeedItem[]): UnreadFeedState {
  if (items.length === 0) return feed;
  const ids = items.map((item) => item.id);
  const newest = Math.max(...items.map(timeOf));
  if (!feed.initialized) {
    return { initialized: true, knownThrough: newest, knownIds: uniqueIds(ids).slice(0, knownLimit), unreadIds: [] };
  }
  const known = new Set(feed.knownIds);
  const newIds = uniqueIds(items.filter((item) => timeOf(item) >= feed.knownThrough && !known.has(item.id)).map((i) => i.id));
  const knownIds = uniqueIds([...ids, ...feed.knownIds]).slice(0, knownLimit);
  const knownThrough = Math.max(feed.knownThrough, newest);
  if (newIds.length === 0 && knownThrough === feed.knownThrough && knownIds.length === feed.knownIds.length) return feed;
  return { initialized: true, knownThrough, knownIds, unreadIds: uniqueIds([...newIds, ...feed.unreadIds]) };
}

export function markFeedItemRead(feed: UnreadFeedState, id: string): UnreadFeedState {
  return feed.unreadIds.includes(id) ? { ...feed, unreadIds: feed.unreadIds.filter((unread) => unread !== id) } : feed;
}

export interface UnreadCounts {
  announcements: number;
  status: number;
  patchNotes: number;
  news: number;
}

export function unreadCounts(state: UnreadState): UnreadCounts {
  return {
    announcements: state.announcements.unreadIds.length,
    status: state.status.unreadIds.length,
    patchNotes: state['patch-notes'].unreadIds.length,
    news: state.news.unreadIds.length,
  };
}
