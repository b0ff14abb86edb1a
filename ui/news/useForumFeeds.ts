// The announcements and patch-notes hooks: page 1 on a timer, further pages on
// demand, merged into the held list and stored.
import { usePagedSnapshotState, type PagedSnapshotSource, type PagedSnapshotState } from '../frame/snapshotState';
import { refreshPeriodMs } from '../frame/useSettings';
import { storeJson } from '../frame/webStorage';
import {
  announcementsSnapshotKey,
  fetchAnnouncementsPage,
  fetchPatchNotesPage,
  newestFirst,
  patchNotesSnapshotKey,
  readStoredAnnouncements,
  readStoredPatchNotes,
  type AnnouncementsSnapshot,
  type ForumThread,
  type PatchNote,
  type PatchNotesSnapshot,
} from './forumClient';

interface ForumFeed<S, T> {
  key: string;
  readStored: () => S | null;
  fetchPage: (page: number) => Promise<S>;
  firstNextPage: (stored: S | null) => number;
  threads: (snapshot: S) => T[];
  withThreads: (fetchedAt: string, threads: T[]) => S;
  refreshFailedText: string;
  loadMoreFailedText: string;
}

function forumFeedSource<S extends { fetchedAt: string }, T extends ForumThread>(
  feed: ForumFeed<S, T>,
): PagedSnapshotSource<S, S> {
  return {
    readStored: feed.readStored,
    fetchSnapshot: () => feed.fetchPage(1),
    firstNextPage: feed.firstNextPage,
    hasMoreAfterRefresh: (snapshot) => feed.threads(snapshot).length > 0,
    fetchPage: feed.fetchPage,
    // The held list followed by the page's threads, each id once (the first
    // occurrence), newest first; the held snapshot's fetch time stays.
    mergePage: (held, page) => {
      const added = feed.threads(page);
      if (added.length === 0) return null;
      const seen = new Set<string>();
      const merged = [...(held ? feed.threads(held) : []), ...added].filter((t) => !seen.has(t.id) && seen.add(t.id));
      const snapshot = feed.withThreads(held?.fetchedAt ?? page.fetchedAt, newestFirst(merged));
      storeJson(feed.key, snapshot);
      return { snapshot, hasMore: true };
    },
    refreshFailedText: feed.refreshFailedText,
    loadMoreFailedText: feed.loadMoreFailedText,
  };
}

export const announcementsSource = forumFeedSource<AnnouncementsSnapshot, ForumThread>({
  key: announcementsSnapshotKey,
  readStored: readStoredAnnouncements,
  fetchPage: fetchAnnouncementsPage,
  firstNextPage: () => 2,
  threads: (snapshot) => snapshot.announcements,
  withThreads: (fetchedAt, announcements) => ({ fetchedAt, announcements }),
  refreshFailedText: 'Could not refresh Spectrum announcements.',
  loadMoreFailedText: 'Could not load more Spectrum announcements.',
});

export const patchNotesSource = forumFeedSource<PatchNotesSnapshot, PatchNote>({
  key: patchNotesSnapshotKey,
  readStored: readStoredPatchNotes,
  fetchPage: fetchPatchNotesPage,
  // A stored list may hold merged pages already: go on after them.
  firstNextPage: (stored) => Math.floor((stored?.notes.length ?? 0) / 10) + 1,
  threads: (snapshot) => snapshot.notes,
  withThreads: (fetchedAt, notes) => ({ fetchedAt, notes }),
  refreshFailedText: 'Could not refresh Spectrum patch notes.',
  loadMoreFailedText: 'Could not load more Spectrum patch notes.',
});

export function useAnnouncements(minutes = 10): PagedSnapshotState<AnnouncementsSnapshot> {
  return usePagedSnapshotState(announcementsSource, refreshPeriodMs(minutes));
}

export function usePatchNotes(minutes = 10): PagedSnapshotState<PatchNotesSnapshot> {
  return usePagedSnapshotState(patchNotesSource, refreshPeriodMs(minutes));
}
