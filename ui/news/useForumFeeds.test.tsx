import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { askedFor, readApiFixture, stubFixtureFetch } from '../test/fixtureFetch';
import type { ForumThread, PatchNote, PatchNotesSnapshot } from './forumClient';
import { announcementsSource, useAnnouncements, usePatchNotes } from './useForumFeeds';

const forum = 'https://robertsspaceindustries.com/spectrum/community/SC/forum';
const patchNotesPage = (n: number) => `/api/rsi-spectrum/spectrum/community/SC/forum/190048?page=${n}`;

function note(n: number): PatchNote {
  const url = `${forum}/190048/thread/note-${n}`;
  const publishedAt = new Date(Date.UTC(2026, 10, 1) - n * 3_600_000).toISOString();
  return { id: url, title: `Note ${n}`, url, publishedAt, author: 'CIG', replies: 0, views: 0, votes: 0, channel: 'Release' };
}

function deferred() {
  let resolve!: (answer: Response) => void;
  const promise = new Promise<Response>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

const emptyBoard =
  '<script type="application/ld+json">{"@type":"CollectionPage","mainEntity":{"@type":"ItemList","itemListElement":[]}}</script>';

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('paged forum feeds', () => {
  it('with 25 stored notes the first page asked for is 3, after a refresh 2', async () => {
    const stored: PatchNotesSnapshot = { fetchedAt: '2026-11-01T00:00:00.000Z', notes: Array.from({ length: 25 }, (_, i) => note(i)) };
    localStorage.setItem('velmora:patch-notes-snapshot', JSON.stringify(stored));
    const firstPage = deferred();
    const page = await readApiFixture('rsi-patch-notes.html');
    const fetch = stubFixtureFetch({
      '/api/rsi-patch-notes': () => firstPage.promise,
      [patchNotesPage(3)]: () => new Response(page),
      [patchNotesPage(2)]: () => new Response(page),
    });
    const { result } = renderHook(() => usePatchNotes(10));
    expect(result.current).toMatchObject({ usingCache: true, isLoading: true });

    await act(() => result.current.loadMore());
    expect(askedFor(fetch)).toEqual(['/api/rsi-patch-notes', patchNotesPage(3)]);
    expect(result.current.snapshot?.notes).toHaveLength(29);
    expect(result.current.snapshot?.fetchedAt).toBe(stored.fetchedAt);

    await act(async () => firstPage.resolve(new Response(page)));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.snapshot?.notes).toHaveLength(4);
    await act(() => result.current.loadMore());
    expect(askedFor(fetch).at(-1)).toBe(patchNotesPage(2));
  });

  it('an empty page 1 ends the list: no later page is asked for', async () => {
    const fetch = stubFixtureFetch({ '/api/rsi-spectrum/spectrum/community/SC/forum/1': () => new Response(emptyBoard) });
    const { result } = renderHook(() => useAnnouncements(10));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toMatchObject({ hasMore: false, snapshot: { announcements: [] } });
    await act(() => result.current.loadMore());
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('a page merges after the held list, each thread once, newest first, and is stored', () => {
    const thread = (name: string, day: number): ForumThread => ({ ...note(0), id: name, url: name, title: name, publishedAt: `2026-12-${day}T00:00:00.000Z` });
    const held = { fetchedAt: '2026-12-16T00:00:00.000Z', announcements: [thread('b', 12), thread('c', 10)] };
    const page = { fetchedAt: '2026-12-16T09:00:00.000Z', announcements: [{ ...thread('b', 12), title: 'b again' }, thread('a', 11)] };
    const merged = announcementsSource.mergePage(held, page);
    expect(merged?.snapshot.announcements.map((t) => t.title)).toEqual(['b', 'a', 'c']);
    expect(merged?.snapshot.fetchedAt).toBe(held.fetchedAt);
    expect(JSON.parse(localStorage.getItem('keldra:announcements-snapshot:v1')!)).toEqual(merged?.snapshot);
    // nothing held yet: the page's time; an empty page ends the list
    expect(announcementsSource.mergePage(null, page)?.snapshot.fetchedAt).toBe(page.fetchedAt);
    expect(announcementsSource.mergePage(held, { ...page, announcements: [] })).toBeNull();
  });

  it.each([
    ['not JSON', '{"fetchedAt":'],
    ['no fetch time', JSON.stringify({ fetchedAt: '', announcements: [] })],
    ['no list', JSON.stringify({ fetchedAt: '2026-12-16T00:00:00.000Z', announcements: 'none' })],
  ])('a stored snapshot with %s counts as none', (_, stored) => {
    localStorage.setItem('keldra:announcements-snapshot:v1', stored);
    expect(announcementsSource.readStored()).toBeNull();
  });
});
