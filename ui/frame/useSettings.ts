// The user's choices, kept in web storage and carried to the desktop program.
import { useCallback, useEffect, useRef, useState } from 'react';
import { isDesktopApp } from './bridge';
import {
  isLaunchAtLoginEnabled,
  isNotificationPermissionGranted,
  requestNotificationPermission,
  sendSystemNotification,
  setCloseToTray,
  setLaunchAtLogin,
} from './shellPlugins';
import { failureText } from './failures';
import { storeUserJson } from './webStorage';

export interface AppSettings {
  keepRunningInTray: boolean;
  notificationsEnabled: boolean;
  notifyAnnouncements: boolean;
  notifyStatus: boolean;
  notifyPatchNotes: boolean;
  notifyNews: boolean;
  notifyAppUpdates: boolean;
  // A copy of the system's launch-at-login state, read from the system at each start.
  launchAtStartup: boolean;
  statusRefreshMinutes: number;
  contentRefreshMinutes: number;
}

export const settingsStorageKey = 'velmora:settings';

export const defaultSettings: AppSettings = {
  keepRunningInTray: true,
  notificationsEnabled: true,
  notifyAnnouncements: true,
  notifyStatus: true,
  notifyPatchNotes: true,
  notifyNews: false,
  notifyAppUpdates: true,
  launchAtStartup: false,
  statusRefreshMinutes: 5,
  contentRefreshMinutes: 10,
};

export const statusRefreshChoices: readonly number[] = [2, 5, 10, 15];
export const contentRefreshChoices: readonly number[] = [5, 10, 15, 30];

// The period a data hook refreshes at for one of the two minute settings.
export function refreshPeriodMs(minutes: number): number {
  return minutes * 60_000;
}

export type NotificationPermission = 'unknown' | 'unavailable' | 'granted' | 'denied';

export const permissionRefusedText = 'Windows or Linux did not grant notification permission.';

// A stored field of the wrong type, or a refresh period off its list, would
// reach the timers as a period of 0 or NaN and refresh without pause: it
// takes its default instead. Unknown fields are kept as stored.
function usableStoredField(key: string, value: unknown): boolean {
  if (key === 'statusRefreshMinutes') return statusRefreshChoices.includes(value as number);
  if (key === 'contentRefreshMinutes') return contentRefreshChoices.includes(value as number);
  if (Object.hasOwn(defaultSettings, key)) return typeof value === typeof defaultSettings[key as keyof AppSettings];
  return true;
}

// The stored settings over the defaults; anything unreadable gives the defaults.
export function loadSettings(): AppSettings {
  try {
    const text = localStorage.getItem(settingsStorageKey);
    if (!text) return { ...defaultSettings };
    const stored: unknown = JSON.parse(text);
    if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return { ...defaultSettings };
    const usable = Object.entries(stored).filter(([key, value]) => usableStoredField(key, value));
    return { ...defaultSettings, ...Object.fromEntries(usable) };
  } catch {
    return { ...defaultSettings };
  }
}

// One write of the whole record, so it is never half-written; caches make room
// for it, and only unavailable storage leaves the change in memory for this run.
function storeSettings(settings: AppSettings): void {
  storeUserJson(settingsStorageKey, settings);
}

// Granted already, else asks the system (which may ask the user).
export async function ensureNotificationPermission(): Promise<boolean> {
  if (await isNotificationPermissionGranted()) return true;
  return (await requestNotificationPermission()) === 'granted';
}

export interface SettingsState {
  settings: AppSettings;
  notificationPermission: NotificationPermission;
  error: string | null;
  updateSettings: (changes: Partial<AppSettings>) => void;
  setNotificationsEnabled: (enabled: boolean) => Promise<void>;
  setLaunchAtStartup: (enabled: boolean) => Promise<void>;
  sendTestNotification: () => Promise<void>;
}

export function useSettings(): SettingsState {
  const [settings, setSettings] = useState<AppSettings>(loadSettings);
  const [notificationPermission, setPermission] = useState<NotificationPermission>(() =>
    isDesktopApp() ? 'unknown' : 'unavailable',
  );
  const [error, setError] = useState<string | null>(null);
  // The newest settings, so answers that arrive late merge into what is current.
  const current = useRef(settings);

  const updateSettings = useCallback((changes: Partial<AppSettings>) => {
    const next = { ...current.current, ...changes };
    current.current = next;
    storeSettings(next);
    setSettings(next);
    setError(null);
  }, []);

  useEffect(() => {
    if (!isDesktopApp()) return;
    setCloseToTray(settings.keepRunningInTray).catch(() => undefined);
  }, [settings.keepRunningInTray]);

  // Start-up checks: the system's launch-at-login state and the notification permission.
  useEffect(() => {
    if (!isDesktopApp()) return;
    isLaunchAtLoginEnabled().then(
      (enabled) => updateSettings({ launchAtStartup: enabled }),
      () => setError('Could not read the launch-at-startup setting.'),
    );
    if (current.current.notificationsEnabled) {
      const refuse = () => {
        setPermission('denied');
        updateSettings({ notificationsEnabled: false });
      };
      ensureNotificationPermission().then((granted) => (granted ? setPermission('granted') : refuse()), refuse);
    } else {
      isNotificationPermissionGranted().then(
        (granted) => setPermission(granted ? 'granted' : 'unknown'),
        () => setPermission('unknown'),
      );
    }
  }, [updateSettings]);

  const setNotificationsEnabled = useCallback(
    async (enabled: boolean) => {
      if (!enabled || !isDesktopApp()) {
        updateSettings({ notificationsEnabled: enabled });
        return;
      }
      try {
        const granted = await ensureNotificationPermission();
        setPermission(granted ? 'granted' : 'denied');
        updateSettings({ notificationsEnabled: granted });
        if (!granted) setError(permissionRefusedText);
      } catch (failure) {
        updateSettings({ notificationsEnabled: false });
        setError(failureText(failure, 'Could not enable notifications.'));
      }
    },
    [updateSettings],
  );

  const setLaunchAtStartup = useCallback(
    async (enabled: boolean) => {
      if (!isDesktopApp()) {
        updateSettings({ launchAtStartup: enabled });
        return;
      }
      try {
        await setLaunchAtLogin(enabled);
        updateSettings({ launchAtStartup: enabled });
      } catch (failure) {
        setError(failureText(failure, 'Could not update startup behavior.'));
      }
    },
    [updateSettings],
  );

  const sendTestNotification = useCallback(async () => {
    if (!isDesktopApp()) return;
    try {
      const granted = await ensureNotificationPermission();
      setPermission(granted ? 'granted' : 'denied');
      if (!granted) {
        setError(permissionRefusedText);
        return;
      }
      await sendSystemNotification('Keldra', 'System notifications are working.');
      setError(null);
    } catch (failure) {
      setError(failureText(failure, 'Could not send the test notification.'));
    }
  }, []);

  return {
    settings,
    notificationPermission,
    error,
    updateSettings,
    setNotificationsEnabled,
    setLaunchAtStartup,
    sendTestNotification,
  };
}
