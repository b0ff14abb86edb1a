import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildPreviewData } from './previewData';
import { flush, installFakeBridge, removeFakeBridge } from '../test/fakeBridge';
import { useGameplayStatus } from './useGameplayStatus';

const { status } = buildPreviewData(Date.parse('2026-08-31T22:00:00Z'));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});


describe('useGameplayStatus', () => {
  it('folds three "gameplay-updated" events 200 ms apart into one refresh 750 ms after the last', async () => {
    const bridge = installFakeBridge(() => status);
    renderHook(() => useGameplayStatus());
    await act(flush);
    expect(bridge.callsOf('get_gameplay_status')).toHaveLength(1);
    expect(bridge.listeners('gameplay-updated')).toBe(1);

    for (let i = 0; i < 3; i++) {
      if (i > 0) await act(() => vi.advanceTimersByTimeAsync(200));
      bridge.emit('gameplay-updated', 4);
    }
    await act(() => vi.advanceTimersByTimeAsync(749));
    expect(bridge.callsOf('get_gameplay_status')).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(bridge.callsOf('get_gameplay_status')).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(bridge.callsOf('get_gameplay_status')).toHaveLength(2);
  });

  it('refreshes every 15 s and keeps the last status when a refresh fails', async () => {
    let fail = false;
    const bridge = installFakeBridge(() => (fail ? Promise.reject('The desktop bridge is gone.') : status));
    const { result } = renderHook(() => useGameplayStatus());
    await act(flush);
    expect(result.current.status).toEqual(status);
    fail = true;
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(bridge.callsOf('get_gameplay_status')).toHaveLength(2);
    expect(result.current.status).toEqual(status);
    await expect(result.current.refresh()).resolves.toBeUndefined();
  });

  it('keeps the held status while an answer says the same, and takes one that differs', async () => {
    let answer = { ...status };
    installFakeBridge(() => ({ ...answer }));
    const { result } = renderHook(() => useGameplayStatus());
    await act(flush);
    const held = result.current.status;
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(result.current.status).toBe(held);
    answer = { ...status, lastEventAt: '2026-08-31T22:05:00Z' };
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(result.current.status).not.toBe(held);
    expect(result.current.status).toEqual(answer);
  });

  it('at unmount stops the timer and a pending refresh, and unsubscribes', async () => {
    const bridge = installFakeBridge(() => status);
    const { unmount } = renderHook(() => useGameplayStatus());
    await act(flush);
    bridge.emit('gameplay-updated');
    unmount();
    expect(bridge.unsubscribed).toEqual(['gameplay-updated']);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(bridge.callsOf('get_gameplay_status')).toHaveLength(1);
  });

  it('in the browser preview shows the sample status, refreshed by the timer alone', async () => {
    const { result } = renderHook(() => useGameplayStatus());
    expect(result.current.status).toBeNull();
    await act(flush);
    expect(result.current.status).toMatchObject({ monitoring: true, currentSessionId: 3, indexedSessions: 18 });
  });
});
