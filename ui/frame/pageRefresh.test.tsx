import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { KeldraBridge } from './bridge';
import { refreshTogether, usePageWideRefresh } from './pageRefresh';

// A bridge whose "tray-refresh" registration the test completes when it likes.
function installBridge() {
  const handlers: ((payload: unknown) => void)[] = [];
  const stop = vi.fn();
  let register!: () => void;
  const registered = new Promise<void>((resolve) => {
    register = resolve;
  });
  const listen = vi.fn(async (event: string, handler: (payload: unknown) => void) => {
    await registered;
    if (event === 'tray-refresh') handlers.push(handler);
    return stop;
  });
  const bridge: KeldraBridge = { invoke: vi.fn(), listen };
  window.__KELDRA_BRIDGE__ = bridge;
  const trayRefresh = () => handlers.forEach((handler) => handler(null));
  return { listen, stop, register, trayRefresh };
}

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

const focus = () => window.dispatchEvent(new Event('focus'));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  delete window.__KELDRA_BRIDGE__;
  Reflect.deleteProperty(document, 'visibilityState');
});

describe('usePageWideRefresh', () => {
  it('refreshes on focus at most once per 30 s, the clock starting at mount', () => {
    const refreshAll = vi.fn(async () => undefined);
    renderHook(() => usePageWideRefresh(refreshAll));
    expect(refreshAll).not.toHaveBeenCalled();
    focus();
    vi.advanceTimersByTime(29_999);
    focus();
    expect(refreshAll).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    focus();
    focus();
    expect(refreshAll).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(29_000);
    focus();
    expect(refreshAll).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1_000);
    focus();
    expect(refreshAll).toHaveBeenCalledTimes(2);
  });

  it('counts a focus and a visibility change that arrive together once, and ignores hiding', () => {
    const refreshAll = vi.fn(async () => undefined);
    renderHook(() => usePageWideRefresh(refreshAll));
    vi.advanceTimersByTime(30_000);
    setVisibility('hidden');
    expect(refreshAll).not.toHaveBeenCalled();
    setVisibility('visible');
    focus();
    expect(refreshAll).toHaveBeenCalledTimes(1);
  });

  it('refreshes on every "tray-refresh", leaving the focus clock as it was', async () => {
    const bridge = installBridge();
    const refreshAll = vi.fn(async () => undefined);
    renderHook(() => usePageWideRefresh(refreshAll));
    expect(bridge.listen).toHaveBeenCalledWith('tray-refresh', expect.any(Function));
    await act(async () => bridge.register());
    bridge.trayRefresh();
    bridge.trayRefresh();
    expect(refreshAll).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(30_000);
    focus();
    expect(refreshAll).toHaveBeenCalledTimes(3);
  });

  it('removes its listeners at unmount, the subscription once its registration completes', async () => {
    const bridge = installBridge();
    const refreshAll = vi.fn(async () => undefined);
    const { unmount } = renderHook(() => usePageWideRefresh(refreshAll));
    unmount();
    expect(bridge.stop).not.toHaveBeenCalled();
    await act(async () => bridge.register());
    expect(bridge.stop).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(60_000);
    focus();
    expect(refreshAll).not.toHaveBeenCalled();
  });

  it('leaves a failed subscription unreported', async () => {
    const bridge: KeldraBridge = { invoke: vi.fn(), listen: vi.fn(async () => Promise.reject('event plugin missing')) };
    window.__KELDRA_BRIDGE__ = bridge;
    const { unmount } = renderHook(() => usePageWideRefresh(async () => undefined));
    await act(async () => undefined);
    unmount();
  });
});

describe('refreshTogether', () => {
  it('starts every refresh at once and waits until all have settled, failures included', async () => {
    const order: string[] = [];
    let releaseSlow!: () => void;
    const slow = () =>
      new Promise<void>((resolve) => {
        order.push('slow started');
        releaseSlow = () => {
          order.push('slow settled');
          resolve();
        };
      });
    const failing = async () => {
      order.push('failing started');
      throw new Error('offline');
    };
    const throwing = () => {
      throw new Error('thrown at once');
    };
    const done = refreshTogether([slow, failing, throwing]).then(() => order.push('all settled'));
    expect(order).toEqual(['slow started', 'failing started']);
    await Promise.resolve();
    expect(order).not.toContain('all settled');
    releaseSlow();
    await done;
    expect(order.at(-1)).toBe('all settled');
  });
});
