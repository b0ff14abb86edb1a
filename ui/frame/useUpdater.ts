// The page's side of self-update: scheduled and requested checks through the
// program's updater, one notification per new version, download with
// progress, install and restart. Desktop only.
import { useCallback, useEffect, useRef, useState } from 'react';
import app from '../../config/app.json' with { type: 'json' };
import { isDesktopApp } from './bridge';
import {
  checkForUpdate,
  downloadAndInstallUpdate,
  installedVersion,
  releaseUpdateHandle,
  restartProgram,
  sendSystemNotification,
  type DownloadEvent,
} from './shellPlugins';
import { storeUserText } from './webStorage';

export type UpdaterStatus = 'idle' | 'checking' | 'up-to-date' | 'available' | 'downloading' | 'installing' | 'error';

export interface UpdaterState {
  currentVersion: string;
  availableVersion: string | null;
  status: UpdaterStatus;
  // Percent 0 to 100, or null while the total size is unknown.
  progress: number | null;
  error: string | null;
  dismissed: boolean;
}

export const builtInVersion: string = app.version;
export const firstCheckDelayMs = 8_000;
export const checkPeriodMs = 14_400_000;
export const checkTimeoutMs = 30_000;
export const lastNotifiedVersionKey = 'keldra:last-notified-app-version';

const initialState: UpdaterState = {
  currentVersion: builtInVersion,
  availableVersion: null,
  status: 'idle',
  progress: null,
  error: null,
  dismissed: false,
};

// The program's updater fails with plain texts; a feed with no release yet
// answers 404.
export function updateFailureText(failure: unknown): string {
  const text = failure instanceof Error ? failure.message : failure == null ? '' : String(failure);
  if (/404|not found/i.test(text)) return 'No published Keldra release is available yet.';
  return text || 'Could not check for updates.';
}

function readLastNotifiedVersion(): string | null {
  try {
    return localStorage.getItem(lastNotifiedVersionKey);
  } catch {
    return null;
  }
}

function storeLastNotifiedVersion(version: string): void {
  // when even that fails, the version is announced again at the next check
  storeUserText(lastNotifiedVersionKey, version);
}

// Once per version across starts. A failed send leaves the version
// unannounced, so a later check tries again; it never fails the check.
async function announceVersion(version: string): Promise<void> {
  if (readLastNotifiedVersion() === version) return;
  try {
    await sendSystemNotification('Keldra update available', `Version ${version} is ready to install.`);
  } catch (failure) {
    console.error('Could not send a system notification.', failure);
    return;
  }
  storeLastNotifiedVersion(version);
}

function percentOf(received: number, total: number | null): number | null {
  if (total === null) return null;
  return Math.min(100, Math.round((received / total) * 100));
}

export interface Updater {
  state: UpdaterState;
  checkForUpdates: (userStarted?: boolean) => Promise<void>;
  installUpdate: () => Promise<void>;
  dismissUpdate: () => void;
}

// notify: whether a newly found version raises a system notification.
export function useUpdater(notify: boolean): Updater {
  const [state, setState] = useState<UpdaterState>(initialState);
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  const heldHandle = useRef<number | null>(null);
  const checking = useRef(false);
  const installing = useRef(false);

  const checkForUpdates = useCallback(async (userStarted = true) => {
    // A check while an install runs would replace (and release) the handle
    // being downloaded.
    if (!isDesktopApp() || checking.current || installing.current) return;
    checking.current = true;
    setState((s) => ({ ...s, status: 'checking', error: null, dismissed: userStarted ? false : s.dismissed }));
    try {
      const update = await checkForUpdate(checkTimeoutMs);
      if (update === null) {
        setState((s) => ({ ...s, status: userStarted ? 'up-to-date' : 'idle' }));
        return;
      }
      const previous = heldHandle.current;
      if (previous !== null && previous !== update.rid) releaseUpdateHandle(previous).catch(() => undefined);
      heldHandle.current = update.rid;
      setState((s) => ({ ...s, availableVersion: update.version, status: 'available' }));
      if (notifyRef.current) await announceVersion(update.version);
    } catch (failure) {
      setState((s) =>
        userStarted ? { ...s, status: 'error', error: updateFailureText(failure) } : { ...s, status: 'idle', error: null },
      );
    } finally {
      checking.current = false;
    }
  }, []);

  const installUpdate = useCallback(async () => {
    const rid = heldHandle.current;
    if (rid === null || installing.current) return;
    installing.current = true;
    setState((s) => ({ ...s, status: 'downloading', progress: 0, error: null }));
    let total: number | null = null;
    let received = 0;
    const onEvent = (message: DownloadEvent) => {
      if (message.event === 'Started') {
        const length = message.data?.contentLength;
        total = typeof length === 'number' && length > 0 ? length : null;
        received = 0;
        setState((s) => ({ ...s, progress: percentOf(received, total) }));
      } else if (message.event === 'Progress') {
        const chunk = message.data?.chunkLength;
        received += typeof chunk === 'number' && chunk > 0 ? chunk : 0;
        setState((s) => ({ ...s, progress: percentOf(received, total) }));
      } else if (message.event === 'Finished') {
        setState((s) => ({ ...s, status: 'installing', progress: 100 }));
      }
    };
    try {
      await downloadAndInstallUpdate(rid, onEvent);
      await restartProgram();
    } catch (failure) {
      installing.current = false;
      setState((s) => ({ ...s, status: 'error', progress: null, error: updateFailureText(failure) }));
    }
  }, []);

  const dismissUpdate = useCallback(() => setState((s) => ({ ...s, dismissed: true })), []);

  // The installed version, a first check 8 s after start and one every four
  // hours; a change of the notify flag starts the schedule over.
  useEffect(() => {
    if (!isDesktopApp()) return;
    let active = true;
    installedVersion().then(
      (version) => active && setState((s) => ({ ...s, currentVersion: version })),
      () => undefined,
    );
    let periodic: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      void checkForUpdates(false);
      periodic = setInterval(() => void checkForUpdates(false), checkPeriodMs);
    }, firstCheckDelayMs);
    return () => {
      active = false;
      clearTimeout(first);
      clearInterval(periodic);
    };
  }, [notify, checkForUpdates]);

  return { state, checkForUpdates, installUpdate, dismissUpdate };
}
