// System notifications for what a refresh brings in front of the lists seen
// in this run, and for a changed service status. Memory only: the first list
// of each feed in a run (usually the stored one) is taken in silently.
import { useEffect, useRef } from 'react';
import { isDesktopApp } from '../frame/bridge';
import { sendSystemNotification } from '../frame/shellPlugins';
import type { AppSettings } from '../frame/useSettings';
import {
  listNotification,
  newItemsBeforeKnown,
  notifyFlag,
  statusKey,
  statusNotificationTitle,
  type ListFeed,
  type NotifiableItem,
  type SystemNotification,
} from './notifications';
import type { FeedSnapshots } from './useUnreadUpdates';

export interface UpdateNotifierInput extends FeedSnapshots {
  settings: AppSettings;
}

function allowed(settings: AppSettings, feed: ListFeed | 'status'): boolean {
  return isDesktopApp() && settings.notificationsEnabled && settings[notifyFlag(feed)] === true;
}

// A click on the notification opens the feed's view, whose id is the feed's.
function send(notification: SystemNotification, view: ListFeed | 'status'): void {
  sendSystemNotification(notification.title, notification.body, view).catch((error: unknown) => {
    console.error('Could not send a system notification.', error);
  });
}

function useListNotifier(feed: ListFeed, items: readonly NotifiableItem[] | undefined, settings: AppSettings): void {
  const seenRef = useRef<Set<string> | undefined>(undefined);
  useEffect(() => {
    if (!items) return;
    const fresh = newItemsBeforeKnown(items, seenRef.current);
    const seen = seenRef.current ?? new Set<string>();
    for (const item of items) seen.add(item.id);
    seenRef.current = seen;
    if (fresh.length > 0 && allowed(settings, feed)) send(listNotification(feed, fresh), feed);
  }, [feed, items, settings]);
}

export function useUpdateNotifier({ settings, announcements, status, patchNotes, news }: UpdateNotifierInput): void {
  useListNotifier('announcements', announcements?.announcements, settings);

  const statusKeyRef = useRef<string | undefined>(undefined);
  const current = status?.currentStatus;
  useEffect(() => {
    if (!current) return;
    const key = statusKey(current);
    const previous = statusKeyRef.current;
    statusKeyRef.current = key;
    if (previous !== undefined && previous !== key && allowed(settings, 'status')) {
      send({ title: statusNotificationTitle, body: current.message }, 'status');
    }
  }, [current, settings]);

  useListNotifier('patch-notes', patchNotes?.notes, settings);
  useListNotifier('news', news?.articles, settings);
}
