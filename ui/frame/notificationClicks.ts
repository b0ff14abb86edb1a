// A click on one of the page's system notifications: the program shows the
// window and names the view the notification was about, which then opens.
import { useEffect, useRef } from 'react';
import { isDesktopApp, listenUntilCleanup } from './bridge';
import { viewIds, type ViewId } from './viewIds';

function notifiedView(payload: unknown): ViewId | undefined {
  const view = typeof payload === 'object' && payload !== null ? (payload as { view?: unknown }).view : undefined;
  return typeof view === 'string' && (viewIds as readonly string[]).includes(view) ? (view as ViewId) : undefined;
}

// Desktop only; a notification that names no known view opens nothing.
export function useNotificationClicks(openView: (view: ViewId) => void): void {
  const latest = useRef(openView);
  latest.current = openView;
  useEffect(() => {
    if (!isDesktopApp()) return undefined;
    return listenUntilCleanup('notification-activated', (payload) => {
      const view = notifiedView(payload);
      if (view) latest.current(view);
    });
  }, []);
}
