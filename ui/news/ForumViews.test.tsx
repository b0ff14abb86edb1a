import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AnnouncementsView, PatchNotesView } from './ForumViews';
import type { ForumThread, PatchNote, PatchNoteChannel } from './forumClient';

const thread = (slug: string, fields: Partial<ForumThread> = {}): ForumThread => ({
  id: `https://robertsspaceindustries.com/spectrum/community/SC/forum/1/thread/${slug}`,
  url: `https://robertsspaceindustries.com/spectrum/community/SC/forum/1/thread/${slug}`,
  title: slug,
  publishedAt: '2026-12-14T16:05:00.000Z',
  author: 'Zyloh-CIG',
  replies: 42,
  views: 15873,
  votes: 311,
  ...fields,
});

afterEach(() => {
  vi.restoreAllMocks();
});

const paging = { isLoading: false, loadMore: () => undefined, isLoadingMore: false, hasMore: true };
const noMarks = { isUnread: () => false, onRead: () => undefined };
const loadMoreButton = () => document.querySelector('.load-more button');
const notice = () => document.querySelector('.notice')?.textContent ?? null;

describe('AnnouncementsView', () => {
  it('one card per thread in snapshot order: pill, time, preview, metrics and the Spectrum link', () => {
    const onRead = vi.fn();
    const threads = [thread('newest', { replies: 0 }), thread('older', { author: 'Bault-CIG' })];
    render(
      <AnnouncementsView
        {...paging}
        snapshot={{ fetchedAt: '2026-12-16T00:00:00Z', announcements: threads }}
        isUnread={(id) => id === threads[0].id}
        onRead={onRead}
      />,
    );
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Star Citizen Announcements');
    const cards = [...document.querySelectorAll('article')];
    expect(cards.map((c) => [c.className, c.querySelector('h3')?.textContent])).toEqual([
      ['update-card update-card--unread patch-card', 'newest'],
      ['update-card patch-card', 'older'],
    ]);
    const pill = cards[1].querySelector('.update-card__meta .patch-channel')!;
    expect([pill.className, pill.textContent]).toEqual(['patch-channel patch-channel--live', 'Announcement']);
    expect(cards[1].querySelector('time')?.getAttribute('dateTime')).toBe('2026-12-14T16:05:00.000Z');
    expect(cards[1].querySelector('.expandable-card__content')?.textContent).toBe('Official Spectrum post by Bault-CIG.');
    const metrics = cards[1].querySelector('.patch-metrics')!;
    expect(metrics.getAttribute('aria-label')).toBe('Thread activity');
    expect([...metrics.children].map((m) => [m.getAttribute('title'), m.textContent])).toEqual([
      ['Replies', ' 42'],
      ['Views', ' 15.9K'],
      ['Votes', ' 311'],
    ]);
    const link = cards[0].querySelector('a.details-link')!;
    expect([link.getAttribute('href'), link.textContent]).toEqual([threads[0].url, 'Open on Spectrum ']);
    fireEvent.click(link);
    expect(onRead).toHaveBeenCalledWith(threads[0].id);
  });

  it('Load more only with more to load and at least one card; the empty notice only when not loading', () => {
    const loadMore = vi.fn();
    const empty = { fetchedAt: '2026-12-16T00:00:00Z', announcements: [] };
    const one = { ...empty, announcements: [thread('only')] };
    const { rerender } = render(<AnnouncementsView {...paging} {...noMarks} snapshot={one} loadMore={loadMore} />);
    fireEvent.click(loadMoreButton()!);
    expect(loadMore).toHaveBeenCalledTimes(1);
    rerender(<AnnouncementsView {...paging} {...noMarks} snapshot={one} isLoadingMore />);
    expect(loadMoreButton()?.textContent).toBe('Loading...');
    rerender(<AnnouncementsView {...paging} {...noMarks} snapshot={one} hasMore={false} />);
    expect(loadMoreButton()).toBeNull();

    rerender(<AnnouncementsView {...paging} {...noMarks} snapshot={empty} isLoading />);
    expect([loadMoreButton(), notice()]).toEqual([null, null]);
    rerender(<AnnouncementsView {...paging} {...noMarks} snapshot={null} />);
    expect([loadMoreButton(), notice()]).toEqual([null, null]);
    rerender(<AnnouncementsView {...paging} {...noMarks} snapshot={empty} />);
    expect(notice()).toBe('No announcements foundSpectrum loaded, but it did not include any announcement threads.');
  });

  it('a repeated thread id still gives one card each', () => {
    const error = vi.spyOn(console, 'error');
    const twice = [thread('same'), thread('same')];
    render(<AnnouncementsView {...paging} {...noMarks} snapshot={{ fetchedAt: 'x', announcements: twice }} />);
    expect(document.querySelectorAll('article').length).toBe(2);
    expect(error).not.toHaveBeenCalled();
  });
});

describe('PatchNotesView', () => {
  it('pills follow the channel; its own heading and empty notice', () => {
    const channels: PatchNoteChannel[] = ['Hotfix', 'PTU', 'LIVE', 'Release'];
    const notes: PatchNote[] = channels.map((channel) => ({ ...thread(channel), channel }));
    const { rerender } = render(<PatchNotesView {...paging} {...noMarks} snapshot={{ fetchedAt: 'x', notes }} />);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Official Patch Notes');
    expect([...document.querySelectorAll('.patch-channel')].map((p) => [p.className, p.textContent])).toEqual([
      ['patch-channel patch-channel--hotfix', 'Hotfix'],
      ['patch-channel patch-channel--ptu', 'PTU'],
      ['patch-channel patch-channel--live', 'LIVE'],
      ['patch-channel patch-channel--release', 'Release'],
    ]);
    rerender(<PatchNotesView {...paging} {...noMarks} snapshot={{ fetchedAt: 'x', notes: [] }} />);
    expect(notice()).toBe('No patch notes foundSpectrum loaded, but it did not include any recent patch-note threads.');
  });
});
