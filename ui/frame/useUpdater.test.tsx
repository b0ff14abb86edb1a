import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, rejects, removeFakeBridge, type Answers, type FakeBridge } from '../test/fakeBridge';
import { UpdateBanner } from './UpdateBanner';
import { lastNotifiedVersionKey, updateFailureText, useUpdater, type UpdaterState } from './useUpdater';

const fourHours = 14_400_000;
const noRelease = 'No published Keldra release is available yet.';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
  localStorage.clear();
});

// A shell whose feed offers `feed.version` (none when null), with a new
// handle for every check.
function shell(feed: { version: string | null }, overrides: Answers = {}) {
  let rid = 0;
  return installFakeBridge({
    'plugin:app|version': () => '0.32.1',
    'plugin:updater|check': () => (feed.version === null ? null : { rid: ++rid, version: feed.version, currentVersion: '0.32.1', date: null, body: '' }),
    'plugin:resources|close': () => null,
    'plugin:notification|notify': () => null,
    'plugin:process|restart': () => new Promise(() => undefined),
    ...overrides,
  });
}

const notifications = (bridge: FakeBridge) => bridge.callsOf('plugin:notification|notify');

async function advance(ms: number) {
  await act(async () => vi.advanceTimersByTime(ms));
}

describe('updateFailureText', () => {
  it.each([
    [new Error('release feed returned 404 Not Found'), noRelease],
    ['platform linux-x86_64 NOT FOUND in the release feed', noRelease],
    ['signature does not match the release key', 'signature does not match the release key'],
    [new Error('timed out after 30000 ms'), 'timed out after 30000 ms'],
    [new Error(''), 'Could not check for updates.'],
    ['', 'Could not check for updates.'],
    [undefined, 'Could not check for updates.'],
  ])('%s reads %s', (failure, text) => {
    expect(updateFailureText(failure)).toBe(text);
  });
});

describe('useUpdater schedule', () => {
  it('checks 8 s after start and every four hours, notifying once per version across starts', async () => {
    const feed = { version: '0.33.0' };
    const bridge = shell(feed, { 'plugin:app|version': () => '0.32.2' });
    const first = renderHook(() => useUpdater(true));
    await advance(0);
    expect(first.result.current.state.currentVersion).toBe('0.32.2');
    await advance(7_999);
    expect(bridge.callsOf('plugin:updater|check')).toEqual([]);
    await advance(1);
    expect(bridge.callsOf('plugin:updater|check')).toEqual([{ timeout: 30_000 }]);
    expect(first.result.current.state).toMatchObject({ status: 'available', availableVersion: '0.33.0' });
    expect(notifications(bridge)).toEqual([{ options: { title: 'Keldra update available', body: 'Version 0.33.0 is ready to install.' } }]);
    expect(localStorage.getItem(lastNotifiedVersionKey)).toBe('0.33.0');

    await advance(fourHours);
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);
    expect(bridge.callsOf('plugin:resources|close')).toEqual([{ rid: 1 }]);
    expect(notifications(bridge)).toHaveLength(1);
    first.unmount();

    renderHook(() => useUpdater(true));
    await advance(8_000);
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(3);
    expect(notifications(bridge)).toHaveLength(1);

    feed.version = '0.34.0';
    await advance(fourHours);
    expect(notifications(bridge)).toHaveLength(2);
    expect(localStorage.getItem(lastNotifiedVersionKey)).toBe('0.34.0');
  });

  it('with the notify flag off sends and stores nothing; turning it on starts over and notifies', async () => {
    const bridge = shell({ version: '0.33.0' });
    const { rerender } = renderHook(({ notify }) => useUpdater(notify), { initialProps: { notify: false } });
    await advance(8_000);
    expect(notifications(bridge)).toEqual([]);
    expect(localStorage.getItem(lastNotifiedVersionKey)).toBeNull();

    rerender({ notify: true });
    await advance(0);
    expect(bridge.callsOf('plugin:app|version')).toHaveLength(2);
    await advance(7_999);
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    await advance(1);
    expect(notifications(bridge)).toHaveLength(1);
    // the old four-hourly timer went with the old schedule
    await advance(fourHours - 8_000);
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);
  });

  it('still offers the update when the notification cannot be sent, and tries again later', async () => {
    const bridge = shell(
      { version: '0.33.0' },
      {
        'plugin:notification|notify': rejects('no notification server'),
      },
    );
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { result } = renderHook(() => useUpdater(true));
    await advance(8_000);
    expect(result.current.state.status).toBe('available');
    expect(localStorage.getItem(lastNotifiedVersionKey)).toBeNull();
    bridge.answers['plugin:notification|notify'] = () => null;
    await advance(fourHours);
    expect(localStorage.getItem(lastNotifiedVersionKey)).toBe('0.33.0');
  });

  it('does nothing in the browser preview and shows the built-in version', async () => {
    const { result } = renderHook(() => useUpdater(true));
    await advance(8_000);
    await act(() => result.current.checkForUpdates());
    expect(result.current.state).toMatchObject({ status: 'idle', currentVersion: '0.32.1' });
  });
});

describe('checkForUpdates', () => {
  const failing = (text: string): Answers => ({
    'plugin:updater|check': rejects(text),
  });

  it.each([
    ['no newer version', null, {}, { status: 'up-to-date', error: null }, { status: 'idle', error: null }],
    ['a feed without a release', null, failing('release feed returned 404 Not Found'), { status: 'error', error: noRelease }, { status: 'idle', error: null }],
    ['a failure', null, failing('could not resolve host'), { status: 'error', error: 'could not resolve host' }, { status: 'idle', error: null }],
    ['a newer version', '0.33.0', {}, { status: 'available', availableVersion: '0.33.0' }, { status: 'available', availableVersion: '0.33.0' }],
  ])('on %s: user-started and silent checks', async (_, version, answers, userStarted, silent) => {
    shell({ version }, answers);
    const { result } = renderHook(() => useUpdater(false));
    await act(() => result.current.checkForUpdates());
    expect(result.current.state).toMatchObject(userStarted);
    await act(() => result.current.checkForUpdates(false));
    expect(result.current.state).toMatchObject(silent);
  });

  it('runs one check at a time, showing "checking" meanwhile', async () => {
    let answer!: (value: unknown) => void;
    const bridge = shell({ version: null }, { 'plugin:updater|check': () => new Promise((resolve) => (answer = resolve)) });
    const { result } = renderHook(() => useUpdater(false));
    let first!: Promise<void>;
    act(() => {
      first = result.current.checkForUpdates();
    });
    await act(() => result.current.checkForUpdates());
    expect(result.current.state.status).toBe('checking');
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    await act(async () => {
      answer(null);
      await first;
    });
    expect(result.current.state.status).toBe('up-to-date');
  });

  it('keeps a dismissed banner hidden through silent checks; a user-started one shows it again', async () => {
    shell({ version: '0.33.0' });
    const { result } = renderHook(() => useUpdater(false));
    await advance(8_000);
    act(() => result.current.dismissUpdate());
    await advance(fourHours);
    expect(result.current.state).toMatchObject({ status: 'available', dismissed: true });
    await act(() => result.current.checkForUpdates());
    expect(result.current.state.dismissed).toBe(false);
  });
});

describe('installUpdate', () => {
  async function offered(overrides: Answers) {
    const bridge = shell({ version: '0.33.0' }, overrides);
    const hook = renderHook(() => useUpdater(false));
    await act(() => hook.result.current.checkForUpdates());
    return { bridge, hook };
  }

  it.each([
    ['a known size', 200, [25, 75, 100]],
    ['an unknown size', null, [null, null, null]],
  ])('reports progress for %s, then installs and restarts', async (_, contentLength, percents) => {
    let finish!: (answer: null) => void;
    const { bridge, hook } = await offered({ 'plugin:updater|download_and_install': () => new Promise((resolve) => (finish = resolve)) });
    act(() => void hook.result.current.installUpdate());
    await act(async () => undefined);
    expect(hook.result.current.state).toMatchObject({ status: 'downloading', progress: 0 });
    const [args] = bridge.callsOf('plugin:updater|download_and_install');
    expect(args).toEqual({ rid: 1, onEvent: expect.any(Number) });
    const channel = `updater-progress:${args.onEvent}`;
    expect(bridge.listening(channel)).toBe(true);

    act(() => bridge.emit(channel, { event: 'Started', data: { contentLength } }));
    const seen = [50, 100, 100].map((chunkLength) => {
      act(() => bridge.emit(channel, { event: 'Progress', data: { chunkLength } }));
      return hook.result.current.state.progress;
    });
    expect(seen).toEqual(percents);
    act(() => bridge.emit(channel, { event: 'Finished' }));
    expect(hook.result.current.state).toMatchObject({ status: 'installing', progress: 100 });
    expect(bridge.callsOf('plugin:process|restart')).toEqual([]);

    await act(async () => finish(null));
    expect(bridge.listening(channel)).toBe(false);
    expect(bridge.callsOf('plugin:process|restart')).toEqual([{}]);
    expect(hook.result.current.state.status).toBe('installing');
  });

  it('shows the failure, hides the progress, and takes the update again after the next check', async () => {
    const { bridge, hook } = await offered({
      'plugin:updater|download_and_install': rejects('signature does not match the release key'),
    });
    await act(() => hook.result.current.installUpdate());
    expect(hook.result.current.state).toMatchObject({ status: 'error', progress: null, error: 'signature does not match the release key' });
    expect(bridge.callsOf('plugin:process|restart')).toEqual([]);
    await act(() => hook.result.current.checkForUpdates());
    expect(hook.result.current.state.status).toBe('available');
  });

  it('refuses a second install, and a check, while one runs; does nothing without an update', async () => {
    const idle = renderHook(() => useUpdater(false));
    shell({ version: null });
    await act(() => idle.result.current.installUpdate());
    expect(idle.result.current.state.status).toBe('idle');
    idle.unmount();

    const { bridge, hook } = await offered({ 'plugin:updater|download_and_install': () => new Promise(() => undefined) });
    act(() => void hook.result.current.installUpdate());
    await act(() => hook.result.current.installUpdate());
    await act(() => hook.result.current.checkForUpdates());
    expect(bridge.callsOf('plugin:updater|download_and_install')).toHaveLength(1);
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(hook.result.current.state).toMatchObject({ status: 'downloading', progress: 0 });
  });
});

describe('UpdateBanner', () => {
  const state = (overrides: Partial<UpdaterState>): UpdaterState => ({
    currentVersion: '0.32.1',
    availableVersion: '0.33.0',
    status: 'available',
    progress: null,
    error: null,
    dismissed: false,
    ...overrides,
  });

  it.each([
    [{}, 'Keldra 0.33.0 is available.', 'Install update', true],
    [{ status: 'downloading', progress: null }, 'Downloading...', 'Please wait', false],
    [{ status: 'downloading', progress: 42 }, 'Downloading 42%', 'Please wait', false],
    [{ status: 'installing', progress: 100 }, 'Installing update...', 'Please wait', false],
  ] as const)('%o reads "%s" with "%s"', (overrides, message, command, idle) => {
    const onInstall = vi.fn();
    const onDismiss = vi.fn();
    render(<UpdateBanner state={state(overrides)} onInstall={onInstall} onDismiss={onDismiss} />);
    const banner = screen.getByRole('status');
    expect(banner.className).toBe('app-update-banner');
    expect(banner.getAttribute('aria-live')).toBe('polite');
    expect(screen.getByText(message)).toBeTruthy();
    expect(screen.queryByText('Install it now without downloading a separate installer.') !== null).toBe(idle);
    const install = screen.getByRole('button', { name: command }) as HTMLButtonElement;
    expect(install.disabled).toBe(!idle);
    const dismiss = screen.queryByRole('button', { name: 'Dismiss update' });
    expect(dismiss !== null).toBe(idle);
    if (!idle) return;
    expect(dismiss?.getAttribute('title')).toBe('Later');
    install.click();
    dismiss?.click();
    expect(onInstall).toHaveBeenCalledTimes(1);
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it.each([[{ dismissed: true }], [{ status: 'idle' }], [{ status: 'checking' }], [{ status: 'up-to-date' }], [{ status: 'error', error: 'failed' }]] as const)(
    'is hidden for %o',
    (overrides) => {
      const { container } = render(<UpdateBanner state={state(overrides)} onInstall={vi.fn()} onDismiss={vi.fn()} />);
      expect(container.innerHTML).toBe('');
    },
  );
});
