// What the update notifier says: which items of a refreshed list are new in
// front of the ones already seen in this run, and the notification's words.
import type { AppSettings } from '../frame/useSettings';
import type { CurrentStatus } from './statusClient';

export type ListFeed = 'announcements' | 'patch-notes' | 'news';

export interface NotifiableItem {
  id: string;
  title: string;
}

export interface SystemNotification {
  title: string;
  body: string;
}

// The items in front of the first one already seen, not seen themselves. With
// no seen set yet (the feed's first list this run), with no item seen (the
// whole list replaced) or with the first item seen, none.
export function newItemsBeforeKnown<T extends NotifiableItem>(items: readonly T[], seen: ReadonlySet<string> | undefined): T[] {
  if (!seen) return [];
  const k = items.findIndex((item) => seen.has(item.id));
  if (k <= 0) return [];
  return items.slice(0, k).filter((item) => !seen.has(item.id));
}

const listFeeds: Record<ListFeed, { flag: keyof AppSettings; one: string; many: (n: number) => string }> = {
  announcements: {
    flag: 'notifyAnnouncements',
    one: 'New Star Citizen announcement',
    many: (n) => `${n} new Star Citizen announcements`,
  },
  'patch-notes': {
    flag: 'notifyPatchNotes',
    one: 'New Star Citizen patch notes',
    many: (n) => `${n} new Star Citizen patch notes`,
  },
  news: { flag: 'notifyNews', one: 'New RSI Comm-Link article', many: (n) => `${n} new RSI Comm-Link articles` },
};

export const statusNotificationTitle = 'Star Citizen service status';

// One notification for the new items of a list (there is at least one).
export function listNotification(feed: ListFeed, items: readonly NotifiableItem[]): SystemNotification {
  const words = listFeeds[feed];
  if (items.length === 1) return { title: words.one, body: items[0].title };
  return {
    title: words.many(items.length),
    body: items
      .slice(0, 3)
      .map((item) => item.title)
      .join('\n'),
  };
}

export function statusKey(status: CurrentStatus): string {
  return `${status.level}:${status.message}`;
}

export function notifyFlag(feed: ListFeed | 'status'): keyof AppSettings {
  return feed === 'status' ? 'notifyStatus' : listFeeds[feed].flag;
}
