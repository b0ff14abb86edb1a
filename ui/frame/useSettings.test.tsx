import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, rejects, removeFakeBridge, type Answers } from '../test/fakeBridge';
import { useSnapshotState } from './snapshotState';
import { defaultSettings, loadSettings, refreshPeriodMs, settingsStorageKey, useSettings } from './useSettings';

afterEach(() => {
  removeFakeBridge();
  localStorage.clear();
  vi.useRealTimers();
});

const stored = () => JSON.parse(localStorage.getItem(settingsStorageKey) ?? 'null');

// A system that grants notifications and has launch at login off.
const systemAnswers = (overrides: Answers = {}): Answers => ({
  set_close_to_tray: () => null,
  'plugin:autostart|is_enabled': () => false,
  'plugin:autostart|enable': () => null,
  'plugin:autostart|disable': () => null,
  'plugin:notification|is_permission_granted': () => true,
  'plugin:notification|request_permission': () => 'granted',
  'plugin:notification|notify': () => null,
  ...overrides,
});

async function mountDesktop(answers: Answers) {
  const bridge = installFakeBridge(answers);
  const hook = renderHook(() => useSettings());
  await act(async () => undefined);
  return { bridge, hook };
}

describe('loadSettings', () => {
  it.each([
    ['nothing stored', null],
    ['an empty text', ''],
    ['text that is not JSON', '{"notifyNews": tru'],
    ['a JSON list', '[true, 5]'],
    ['a JSON text', '"settings"'],
    ['JSON null', 'null'],
    ['a JSON number', '7'],
  ])('gives the defaults for %s', (_, text) => {
    if (text !== null) localStorage.setItem(settingsStorageKey, text);
    expect(loadSettings()).toEqual(defaultSettings);
  });

  it('overlays stored fields on the defaults and keeps unknown fields', () => {
    localStorage.setItem(
      settingsStorageKey,
      JSON.stringify({ contentRefreshMinutes: 30, keepRunningInTray: false, notifyStatus: false, laterField: 'kept' }),
    );
    expect(loadSettings()).toEqual({
      ...defaultSettings,
      contentRefreshMinutes: 30,
      keepRunningInTray: false,
      notifyStatus: false,
      laterField: 'kept',
    });
    expect(loadSettings().notifyNews).toBe(false);
  });

  it('takes the default for a stored field that would break its user', () => {
    localStorage.setItem(
      settingsStorageKey,
      JSON.stringify({ statusRefreshMinutes: 0, contentRefreshMinutes: '30', notifyNews: 'yes', notificationsEnabled: null, notifyAnnouncements: false }),
    );
    expect(loadSettings()).toEqual({ ...defaultSettings, notifyAnnouncements: false });
  });

  it('gives the defaults when storage cannot be read', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(rejects(new Error('storage disabled')));
    expect(loadSettings()).toEqual(defaultSettings);
  });
});

describe('useSettings in the browser preview', () => {
  it('keeps every setting in web storage only, and sends nothing', async () => {
    const { result } = renderHook(() => useSettings());
    expect(result.current.notificationPermission).toBe('unavailable');
    await act(() => result.current.setLaunchAtStartup(true));
    await act(() => result.current.setNotificationsEnabled(false));
    await act(() => result.current.sendTestNotification());
    act(() => result.current.updateSettings({ statusRefreshMinutes: 15 }));
    expect(stored()).toEqual({ ...defaultSettings, launchAtStartup: true, notificationsEnabled: false, statusRefreshMinutes: 15 });
    expect(result.current.error).toBeNull();
  });

  it('keeps a change in memory when storage refuses the write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(rejects(new DOMException('full', 'QuotaExceededError')));
    const { result } = renderHook(() => useSettings());
    act(() => result.current.updateSettings({ notifyNews: true }));
    expect(result.current.settings.notifyNews).toBe(true);
  });
});

describe('useSettings at start in the desktop program', () => {
  it('with nothing stored tells the shell to keep running in the tray and reads the permission', async () => {
    const { bridge, hook } = await mountDesktop(systemAnswers());
    expect(bridge.callsOf('set_close_to_tray')).toEqual([{ enabled: true }]);
    expect(hook.result.current.notificationPermission).toBe('granted');
    expect(hook.result.current.settings).toEqual(defaultSettings);
    expect(bridge.callsOf('plugin:notification|request_permission')).toEqual([]);
  });

  it('copies the system launch-at-login state over the stored copy', async () => {
    localStorage.setItem(settingsStorageKey, JSON.stringify({ launchAtStartup: false }));
    const { hook } = await mountDesktop(systemAnswers({ 'plugin:autostart|is_enabled': () => true }));
    expect(hook.result.current.settings.launchAtStartup).toBe(true);
    expect(stored().launchAtStartup).toBe(true);
  });

  it('keeps the stored copy and says so when the system cannot be read', async () => {
    localStorage.setItem(settingsStorageKey, JSON.stringify({ launchAtStartup: true }));
    const { hook } = await mountDesktop(
      systemAnswers({
        'plugin:autostart|is_enabled': rejects('No such file or directory'),
      }),
    );
    expect(hook.result.current.settings.launchAtStartup).toBe(true);
    expect(hook.result.current.error).toBe('Could not read the launch-at-startup setting.');
  });

  it.each<[string, Answers]>([
    ['refused', { 'plugin:notification|is_permission_granted': () => false, 'plugin:notification|request_permission': () => 'denied' }],
    [
      'failing',
      {
        'plugin:notification|is_permission_granted': rejects('no notification server'),
      },
    ],
  ])('turns notifications off and stores that when the permission is %s', async (_, answers) => {
    const { bridge, hook } = await mountDesktop(systemAnswers(answers));
    expect(hook.result.current.notificationPermission).toBe('denied');
    expect(hook.result.current.settings.notificationsEnabled).toBe(false);
    expect(stored().notificationsEnabled).toBe(false);
    expect(bridge.callsOf('plugin:notification|request_permission').length).toBe(answers['plugin:notification|request_permission'] ? 1 : 0);
  });

  it.each([
    [true, 'granted'],
    [false, 'unknown'],
  ])('with notifications off only queries the permission (granted %s gives %s)', async (granted, permission) => {
    localStorage.setItem(settingsStorageKey, JSON.stringify({ notificationsEnabled: false }));
    const { bridge, hook } = await mountDesktop(
      systemAnswers({ 'plugin:notification|is_permission_granted': () => granted, 'plugin:notification|request_permission': () => 'granted' }),
    );
    expect(hook.result.current.notificationPermission).toBe(permission);
    expect(bridge.callsOf('plugin:notification|request_permission')).toEqual([]);
    expect(hook.result.current.settings.notificationsEnabled).toBe(false);
  });
});

describe('useSettings changes in the desktop program', () => {
  it('sends the tray setting to the shell at once, and only when it changes', async () => {
    const { bridge, hook } = await mountDesktop(systemAnswers({ set_close_to_tray: () => Promise.reject('gone') }));
    act(() => hook.result.current.updateSettings({ keepRunningInTray: false }));
    act(() => hook.result.current.updateSettings({ notifyNews: true }));
    await act(async () => undefined);
    expect(bridge.callsOf('set_close_to_tray')).toEqual([{ enabled: true }, { enabled: false }]);
    expect(stored()).toMatchObject({ keepRunningInTray: false, notifyNews: true });
  });

  it('changes launch at login on the system first, and the copy only when that worked', async () => {
    const { bridge, hook } = await mountDesktop(systemAnswers());
    await act(() => hook.result.current.setLaunchAtStartup(true));
    expect(bridge.callsOf('plugin:autostart|enable')).toEqual([{}]);
    expect(stored().launchAtStartup).toBe(true);

    bridge.answers['plugin:autostart|disable'] = rejects(new Error('Permission denied'));
    await act(() => hook.result.current.setLaunchAtStartup(false));
    expect(hook.result.current.settings.launchAtStartup).toBe(true);
    expect(hook.result.current.error).toBe('Permission denied');

    // the program's refusals are plain texts: shown as they are, or the fixed text without one
    bridge.answers['plugin:autostart|disable'] = rejects('The program path contains "%", which no desktop can start.');
    await act(() => hook.result.current.setLaunchAtStartup(false));
    expect(hook.result.current.error).toBe('The program path contains "%", which no desktop can start.');
    bridge.answers['plugin:autostart|disable'] = rejects('');
    await act(() => hook.result.current.setLaunchAtStartup(false));
    expect(hook.result.current.error).toBe('Could not update startup behavior.');

    act(() => hook.result.current.updateSettings({ notifyNews: true }));
    expect(hook.result.current.error).toBeNull();
  });

  it('turns notifications off without asking the system', async () => {
    const { bridge, hook } = await mountDesktop(systemAnswers());
    const asked = bridge.calls.length;
    await act(() => hook.result.current.setNotificationsEnabled(false));
    expect(bridge.calls.length).toBe(asked);
    expect(stored().notificationsEnabled).toBe(false);
  });

  it.each<[string, Answers, boolean, string, string | null]>([
    ['granted', { 'plugin:notification|is_permission_granted': () => true }, true, 'granted', null],
    [
      'refused',
      { 'plugin:notification|is_permission_granted': () => false, 'plugin:notification|request_permission': () => 'default' },
      false,
      'denied',
      'Windows or Linux did not grant notification permission.',
    ],
    [
      'failing with an error',
      {
        'plugin:notification|is_permission_granted': rejects(new Error('D-Bus is not running')),
      },
      false,
      'unknown',
      'D-Bus is not running',
    ],
    [
      'failing with a text',
      {
        'plugin:notification|is_permission_granted': rejects('D-Bus is not running'),
      },
      false,
      'unknown',
      'D-Bus is not running',
    ],
    [
      'failing without a reason',
      {
        'plugin:notification|is_permission_granted': rejects(undefined),
      },
      false,
      'unknown',
      'Could not enable notifications.',
    ],
  ])('turning notifications on when the permission is %s', async (_, answers, enabled, permission, error) => {
    localStorage.setItem(settingsStorageKey, JSON.stringify({ notificationsEnabled: false }));
    const { bridge, hook } = await mountDesktop(systemAnswers({ 'plugin:notification|is_permission_granted': () => false }));
    Object.assign(bridge.answers, answers);
    await act(() => hook.result.current.setNotificationsEnabled(true));
    expect(hook.result.current.settings.notificationsEnabled).toBe(enabled);
    expect(stored().notificationsEnabled).toBe(enabled);
    expect(hook.result.current.notificationPermission).toBe(permission);
    expect(hook.result.current.error).toBe(error);
  });

  it.each<[string, Answers, number, string | null]>([
    ['granted', {}, 1, null],
    [
      'refused',
      { 'plugin:notification|is_permission_granted': () => false, 'plugin:notification|request_permission': () => 'denied' },
      0,
      'Windows or Linux did not grant notification permission.',
    ],
    [
      'failing to send',
      {
        'plugin:notification|notify': rejects('no notification server'),
      },
      1,
      'no notification server',
    ],
  ])('the test notification when the permission is %s', async (_, answers, sent, error) => {
    const { bridge, hook } = await mountDesktop(systemAnswers());
    Object.assign(bridge.answers, answers);
    await act(() => hook.result.current.sendTestNotification());
    const notes = bridge.callsOf('plugin:notification|notify');
    expect(notes.length).toBe(sent);
    if (sent) expect(notes[0]).toEqual({ options: { title: 'Keldra', body: 'System notifications are working.' } });
    expect(hook.result.current.error).toBe(error);
  });
});

describe('refresh intervals', () => {
  it.each(['statusRefreshMinutes', 'contentRefreshMinutes'] as const)(
    'a change of %s replaces the hook timer and refreshes at once',
    async (field) => {
      vi.useFakeTimers();
      const fetchSnapshot = vi.fn(async () => ({ fetchedAt: 'now' }));
      const source = { readStored: () => null, fetchSnapshot, refreshFailedText: 'failed' };
      const { result } = renderHook(() => {
        const settings = useSettings();
        useSnapshotState(source, refreshPeriodMs(settings.settings[field]));
        return settings;
      });
      const start = defaultSettings[field];
      const next = field === 'statusRefreshMinutes' ? 2 : 30;
      expect(fetchSnapshot).toHaveBeenCalledTimes(1);
      await act(async () => vi.advanceTimersByTime(refreshPeriodMs(start)));
      expect(fetchSnapshot).toHaveBeenCalledTimes(2);

      act(() => result.current.updateSettings({ [field]: next }));
      expect(fetchSnapshot).toHaveBeenCalledTimes(3);
      // From the change on only the new period counts: the old timer is gone.
      const span = Math.max(start, next);
      await act(async () => vi.advanceTimersByTime(refreshPeriodMs(span)));
      expect(fetchSnapshot).toHaveBeenCalledTimes(3 + Math.floor(span / next));
    },
  );
});
