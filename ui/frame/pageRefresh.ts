// The page-wide refresh: the tray's "Refresh now" always, and a return to the
// window at most once per 30 s.
import { useEffect, useRef } from 'react';
import { isDesktopApp, listenUntilCleanup } from './bridge';

export const autoRefreshIntervalMs = 30_000;

// Calls refreshAll on every "tray-refresh" (desktop only), and on window focus
// or the page becoming visible when 30,000 ms have passed since the last such
// automatic refresh; the clock starts at mount, without a refresh of its own.
export function usePageWideRefresh(refreshAll: () => Promise<void>): void {
  const latest = useRef(refreshAll);
  latest.current = refreshAll;

  useEffect(() => {
    // Monotonic, so a change of the system clock cannot hold refreshes back.
    let lastAutomatic = performance.now();
    const refreshIfDue = () => {
      const now = performance.now();
      if (now - lastAutomatic < autoRefreshIntervalMs) return;
      lastAutomatic = now;
      void latest.current();
    };
    const onVisibilityChange = () => {
      if (document.visibilityState === 'visible') refreshIfDue();
    };
    window.addEventListener('focus', refreshIfDue);
    document.addEventListener('visibilitychange', onVisibilityChange);
    // A failed subscription leaves the tray item without effect.
    const stopTrayRefresh = isDesktopApp()
      ? listenUntilCleanup('tray-refresh', () => void latest.current())
      : undefined;
    return () => {
      window.removeEventListener('focus', refreshIfDue);
      document.removeEventListener('visibilitychange', onVisibilityChange);
      stopTrayRefresh?.();
    };
  }, []);
}

// Runs every refresh at once and waits until all have settled; each hook shows
// its own outcome, so nothing is reported here.
export async function refreshTogether(refreshes: readonly (() => Promise<void>)[]): Promise<void> {
  await Promise.allSettled(refreshes.map(async (refresh) => refresh()));
}
