import { renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, rejects, removeFakeBridge } from '../test/fakeBridge';
import { defaultSettings } from '../frame/useSettings';
import type { AnnouncementsSnapshot, ForumThread } from './forumClient';
import type { NewsSnapshot } from './newsClient';
import type { ServiceStatusSnapshot } from './statusClient';
import { useUpdateNotifier, type UpdateNotifierInput } from './useUpdateNotifier';

const thread = (id: string): ForumThread => ({
  id,
  title: `Title ${id}`,
  url: id,
  publishedAt: '2026-12-16T00:00:00.000Z',
  author: 'CIG',
  replies: 0,
  views: 0,
  votes: 0,
});
const announcements = (...ids: string[]): AnnouncementsSnapshot => ({ fetchedAt: '', announcements: ids.map(thread) });
const news = (...ids: string[]): NewsSnapshot => ({
  fetchedAt: '',
  articles: ids.map((id) => ({ ...thread(id), summary: '', category: 'News', comments: 0 })),
});
const status = (level: 'operational' | 'degraded', message: string): ServiceStatusSnapshot => ({
  feedTitle: '',
  feedDescription: '',
  fetchedAt: '',
  updates: [],
  currentStatus: { level, message, services: [] },
});
const input = (over: Partial<UpdateNotifierInput> = {}): UpdateNotifierInput => ({
  settings: { ...defaultSettings, notifyNews: true },
  announcements: null,
  status: null,
  patchNotes: null,
  news: null,
  ...over,
});

function sent(bridge: ReturnType<typeof installFakeBridge>) {
  return bridge.callsOf('plugin:notification|notify').map((args) => args.options);
}

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

describe('useUpdateNotifier', () => {
  it('announces what a refresh puts in front of the seen list, once', () => {
    const bridge = installFakeBridge({ 'plugin:notification|notify': () => null });
    const { rerender } = renderHook((props: UpdateNotifierInput) => useUpdateNotifier(props), {
      initialProps: input({ announcements: announcements('a', 'b'), news: news('n1') }),
    });
    // the first lists are taken in silently
    expect(sent(bridge)).toEqual([]);
    rerender(input({ announcements: announcements('e', 'd', 'c', 'x', 'a', 'b'), news: news('n2', 'n1') }));
    expect(sent(bridge)).toEqual([
      { title: '4 new Star Citizen announcements', body: 'Title e\nTitle d\nTitle c' },
      { title: 'New RSI Comm-Link article', body: 'Title n2' },
    ]);
    // the same lists again, items appended behind, a whole new list: nothing
    rerender(input({ announcements: announcements('e', 'd', 'c', 'x', 'a', 'b', 'old'), news: news('z') }));
    expect(sent(bridge)).toHaveLength(2);
  });

  it('status: the first key is silent, a new message sends, settings alone nothing', () => {
    const bridge = installFakeBridge({ 'plugin:notification|notify': () => null });
    const first = input({ status: status('operational', 'All systems operational') });
    const { rerender } = renderHook((props: UpdateNotifierInput) => useUpdateNotifier(props), { initialProps: first });
    rerender({ ...first, settings: { ...first.settings, statusRefreshMinutes: 2 } });
    expect(sent(bridge)).toEqual([]);
    rerender(input({ status: status('operational', 'Login queue shortened') }));
    expect(sent(bridge)).toEqual([{ title: 'Star Citizen service status', body: 'Login queue shortened' }]);
  });

  it('with notifications off nothing is sent, yet the seen sets grow', () => {
    const bridge = installFakeBridge({ 'plugin:notification|notify': () => null });
    const off = { ...defaultSettings, notificationsEnabled: false };
    const { rerender } = renderHook((props: UpdateNotifierInput) => useUpdateNotifier(props), {
      initialProps: input({ settings: off, announcements: announcements('a') }),
    });
    rerender(input({ settings: off, announcements: announcements('b', 'a') }));
    rerender(input({ settings: { ...defaultSettings, notifyAnnouncements: false }, announcements: announcements('c', 'b', 'a') }));
    expect(sent(bridge)).toEqual([]);
    // switched on: only what arrives after that
    rerender(input({ announcements: announcements('d', 'c', 'b', 'a') }));
    expect(sent(bridge)).toEqual([{ title: 'New Star Citizen announcement', body: 'Title d' }]);
  });

  it('news stays silent with its default flag, and nothing is sent without the bridge', () => {
    const bridge = installFakeBridge({ 'plugin:notification|notify': () => null });
    const { rerender } = renderHook((props: UpdateNotifierInput) => useUpdateNotifier(props), {
      initialProps: input({ settings: defaultSettings, news: news('a') }),
    });
    rerender(input({ settings: defaultSettings, news: news('b', 'a') }));
    expect(sent(bridge)).toEqual([]);
    removeFakeBridge();
    rerender(input({ news: news('c', 'b', 'a') }));
    expect(sent(bridge)).toEqual([]);
  });

  it("each notification names its feed's view, which a click on it opens", () => {
    const bridge = installFakeBridge({ 'plugin:notification|notify': () => null });
    const first = input({ announcements: announcements('a'), news: news('n1'), status: status('operational', 'Up') });
    const { rerender } = renderHook((props: UpdateNotifierInput) => useUpdateNotifier(props), { initialProps: first });
    rerender(input({ announcements: announcements('b', 'a'), news: news('n2', 'n1'), status: status('degraded', 'Slow') }));
    expect(bridge.callsOf('plugin:notification|notify').map((args) => args.view)).toEqual(['announcements', 'status', 'news']);
  });

  it('a rejected send is logged', async () => {
    installFakeBridge({ 'plugin:notification|notify': rejects('no notification server') });
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { rerender } = renderHook((props: UpdateNotifierInput) => useUpdateNotifier(props), {
      initialProps: input({ announcements: announcements('a') }),
    });
    rerender(input({ announcements: announcements('b', 'a') }));
    await waitFor(() => expect(logged).toHaveBeenCalledWith('Could not send a system notification.', 'no notification server'));
  });
});
