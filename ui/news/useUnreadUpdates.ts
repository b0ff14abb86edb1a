// The unread marks of the four feeds, kept across runs: every list that
// arrives is recorded, and an item stays unread until its card is opened.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { readStoredJson, storeUserJson } from '../frame/webStorage';
import type { AnnouncementsSnapshot, PatchNotesSnapshot } from './forumClient';
import type { NewsSnapshot } from './newsClient';
import type { ServiceStatusSnapshot } from './statusClient';
import {
  loadUnreadState,
  markFeedItemRead,
  recordFeedItems,
  unreadCounts,
  unreadStateKey,
  type FeedItem,
  type FeedKey,
  type UnreadCounts,
  type UnreadState,
} from './unreadState';

export interface FeedSnapshots {
  announcements: AnnouncementsSnapshot | null;
  status: ServiceStatusSnapshot | null;
  patchNotes: PatchNotesSnapshot | null;
  news: NewsSnapshot | null;
}

export interface UnreadUpdates {
  counts: UnreadCounts;
  isUnread: (feed: FeedKey, id: string) => boolean;
  markRead: (feed: FeedKey, id: string) => void;
}

function withFeed(state: UnreadState, feed: FeedKey, next: UnreadState[FeedKey]): UnreadState {
  return next === state[feed] ? state : { ...state, [feed]: next };
}

// Records one feed's list whenever its snapshot changes; the functional update
// sees what the effects before it in the same render recorded.
function useRecorded(
  setState: (update: (state: UnreadState) => UnreadState) => void,
  feed: FeedKey,
  items: readonly FeedItem[] | undefined,
): void {
  useEffect(() => {
    if (!items || items.length === 0) return;
    setState((state) => withFeed(state, feed, recordFeedItems(state[feed], items)));
  }, [setState, feed, items]);
}

export function useUnreadUpdates(snapshots: FeedSnapshots): UnreadUpdates {
  const [state, setState] = useState<UnreadState>(() => loadUnreadState(readStoredJson(unreadStateKey)));

  useRecorded(setState, 'announcements', snapshots.announcements?.announcements);
  useRecorded(setState, 'status', snapshots.status?.updates);
  useRecorded(setState, 'patch-notes', snapshots.patchNotes?.notes);
  useRecorded(setState, 'news', snapshots.news?.articles);

  // Once after loading and after every change; read marks are the user's own,
  // so caches make room for them.
  useEffect(() => void storeUserJson(unreadStateKey, state), [state]);

  const isUnread = useCallback((feed: FeedKey, id: string) => state[feed].unreadIds.includes(id), [state]);
  const markRead = useCallback((feed: FeedKey, id: string) => {
    setState((current) => withFeed(current, feed, markFeedItemRead(current[feed], id)));
  }, []);
  const counts = useMemo(() => unreadCounts(state), [state]);
  return { counts, isUnread, markRead };
}
