import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AnnouncementsSnapshot, ForumThread } from './forumClient';
import type { ServiceStatusSnapshot } from './statusClient';
import { useUnreadUpdates, type FeedSnapshots } from './useUnreadUpdates';

const key = 'keldra:unread-updates:v1';
const thread = (id: string, day: number): ForumThread => ({
  id,
  title: id,
  url: id,
  publishedAt: `2026-12-${String(day).padStart(2, '0')}T00:00:00.000Z`,
  author: 'CIG',
  replies: 0,
  views: 0,
  votes: 0,
});
const announcements = (...threads: ForumThread[]): AnnouncementsSnapshot => ({ fetchedAt: '2026-12-16T00:00:00.000Z', announcements: threads });
const status = (...ids: string[]): ServiceStatusSnapshot => ({
  feedTitle: '',
  feedDescription: '',
  fetchedAt: '2026-12-16T00:00:00.000Z',
  updates: ids.map((id) => ({ id, title: id, description: '', publishedAt: '2026-12-16T00:00:00.000Z', link: '', category: '', level: 'operational' })),
});
const none: FeedSnapshots = { announcements: null, status: null, patchNotes: null, news: null };
const stored = () => JSON.parse(localStorage.getItem(key)!);

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('useUnreadUpdates', () => {
  it('saves once after loading, marks what a later list adds, and clears it when read', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const { result, rerender } = renderHook((snapshots: FeedSnapshots) => useUnreadUpdates(snapshots), { initialProps: none });
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(stored().announcements).toEqual({ initialized: false, knownThrough: 0, knownIds: [], unreadIds: [] });

    rerender({ ...none, announcements: announcements(thread('a', 10)), status: status('s1') });
    expect(result.current.counts).toEqual({ announcements: 0, status: 0, patchNotes: 0, news: 0 });

    rerender({ ...none, announcements: announcements(thread('b', 11), thread('a', 10)), status: status('s2', 's1') });
    expect(result.current.counts).toEqual({ announcements: 1, status: 1, patchNotes: 0, news: 0 });
    expect(result.current.isUnread('announcements', 'b')).toBe(true);
    expect(result.current.isUnread('status', 'b')).toBe(false);
    expect(stored().status.unreadIds).toEqual(['s2']);

    act(() => result.current.markRead('announcements', 'b'));
    expect(result.current.counts.announcements).toBe(0);
    expect(stored().announcements.unreadIds).toEqual([]);
  });

  it('an unchanged list writes nothing', () => {
    const snapshots = { ...none, announcements: announcements(thread('a', 10)) };
    const { rerender } = renderHook((s: FeedSnapshots) => useUnreadUpdates(s), { initialProps: snapshots });
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    rerender({ ...snapshots, announcements: announcements(thread('a', 10)) });
    act(() => undefined);
    expect(setItem).not.toHaveBeenCalled();
  });

  it('starts from the stored state; a failing write is ignored', () => {
    localStorage.setItem(key, JSON.stringify({ news: { initialized: true, knownThrough: 0, knownIds: [], unreadIds: ['n1', 'n2'] } }));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const { result } = renderHook(() => useUnreadUpdates(none));
    expect(result.current.counts.news).toBe(2);
    act(() => result.current.markRead('news', 'n1'));
    expect(result.current.counts.news).toBe(1);
  });
});
