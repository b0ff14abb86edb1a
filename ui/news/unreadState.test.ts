import { describe, expect, it } from 'vitest';
import { freshFeedState, freshUnreadState, loadUnreadState, markFeedItemRead, recordFeedItems, type UnreadFeedState } from './unreadState';

const item = (id: string, day: number) => ({ id, publishedAt: `2026-12-${String(day).padStart(2, '0')}T00:00:00.000Z` });
const dayMs = (day: number) => Date.parse(item('', day).publishedAt);
const known = (ids: string[], day: number, unreadIds: string[] = []): UnreadFeedState => ({
  initialized: true,
  knownThrough: dayMs(day),
  knownIds: ids,
  unreadIds,
});

describe('loading the unread state', () => {
  const good = { initialized: 1, knownThrough: 5, knownIds: ['a', 2, 'b'], unreadIds: ['c', null] };
  it.each([
    ['nothing stored', undefined, freshUnreadState()],
    ['JSON null', null, freshUnreadState()],
    ['a list', [good], freshUnreadState()],
    [
      'one good feed among broken ones',
      { announcements: good, status: 'x', 'patch-notes': { ...good, knownIds: 'a' }, news: { ...good, unreadIds: {} } },
      { ...freshUnreadState(), announcements: { initialized: true, knownThrough: 5, knownIds: ['a', 'b'], unreadIds: ['c'] } },
    ],
    [
      'a time that is not a finite number',
      { news: { ...good, knownThrough: '5' }, status: { knownIds: [], unreadIds: [], knownThrough: null } },
      { ...freshUnreadState(), news: { initialized: true, knownThrough: 0, knownIds: ['a', 'b'], unreadIds: ['c'] }, status: freshFeedState() },
    ],
  ])('%s', (_, stored, expected) => {
    expect(loadUnreadState(stored)).toEqual(expected);
  });

  it('keeps the first 500 known ids', () => {
    const ids = Array.from({ length: 600 }, (_, i) => `id-${i}`);
    const loaded = loadUnreadState({ news: { initialized: true, knownThrough: 1, knownIds: ids, unreadIds: [] } });
    expect(loaded.news.knownIds).toEqual(ids.slice(0, 500));
  });
});

describe('recording a list', () => {
  it('the first list marks nothing and keeps 500 of its ids', () => {
    const items = Array.from({ length: 600 }, (_, i) => item(`id-${i}`, 1 + (i % 9)));
    expect(recordFeedItems(freshFeedState(), items)).toEqual({
      initialized: true,
      knownThrough: dayMs(9),
      knownIds: items.slice(0, 500).map((i) => i.id),
      unreadIds: [],
    });
  });

  it.each([
    ['a newer unknown item is unread', [item('new', 12), item('a', 10)], ['new', 'old-unread'], dayMs(12)],
    ['an unknown item dated exactly the known time is unread', [item('same', 10), item('a', 10)], ['same', 'old-unread'], dayMs(10)],
    ['an older unknown item only becomes known', [item('a', 10), item('loaded', 3)], ['old-unread'], dayMs(10)],
    ['an undated unknown item counts as old', [{ id: 'undated', publishedAt: 'soon' }, item('a', 10)], ['old-unread'], dayMs(10)],
    ['an unread id arriving again is listed once', [item('old-unread', 11), item('a', 10)], ['old-unread'], dayMs(11)],
  ])('%s', (_, items, unreadIds, knownThrough) => {
    const next = recordFeedItems(known(['a', 'b'], 10, ['old-unread']), items);
    expect(next.unreadIds).toEqual(unreadIds);
    expect(next.knownThrough).toBe(knownThrough);
    expect(next.knownIds.slice(0, items.length)).toEqual(items.map((i) => i.id));
    expect(next.knownIds).toContain('b');
  });

  it('an unchanged list, an empty one or a reordered one leave the record as it is', () => {
    const feed = known(['a', 'b'], 10, ['x']);
    for (const items of [[item('a', 10), item('b', 9)], [], [item('b', 9), item('a', 10)]]) {
      expect(recordFeedItems(feed, items)).toBe(feed);
    }
  });

  it('known ids stay at 500, newest list first', () => {
    const old = Array.from({ length: 500 }, (_, i) => `old-${i}`);
    const next = recordFeedItems(known(old, 10), [item('new', 11)]);
    expect(next.knownIds).toEqual(['new', ...old.slice(0, 499)]);
  });

  it('marking read removes only that id', () => {
    const feed = known(['a'], 10, ['x', 'y']);
    expect(markFeedItemRead(feed, 'x').unreadIds).toEqual(['y']);
    expect(markFeedItemRead(feed, 'z')).toBe(feed);
  });
});
