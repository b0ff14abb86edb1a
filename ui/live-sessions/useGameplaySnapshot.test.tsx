import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GameplaySnapshot, SnapshotQuery } from './gameplayRecords';
import { buildPreviewData } from './previewData';
import { deferred, flush, installFakeBridge, removeFakeBridge, type Deferred } from '../test/fakeBridge';
import { useGameplaySnapshot } from './useGameplaySnapshot';

const { snapshot } = buildPreviewData(Date.parse('2026-08-31T22:00:00Z'));
const query: SnapshotQuery = { sessionId: null, category: 'all', search: '', limit: 100 };
const answer = (fetchedAt: string): GameplaySnapshot => ({ ...snapshot, fetchedAt });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

function pendingBridge() {
  const answers: Deferred<unknown>[] = [];
  const bridge = installFakeBridge(() => {
    const next = deferred<unknown>();
    answers.push(next);
    return next.promise;
  });
  return { bridge, answers };
}

describe('useGameplaySnapshot', () => {
  it('drops an older answer that arrives last', async () => {
    const { answers } = pendingBridge();
    const { result, rerender } = renderHook((q: SnapshotQuery) => useGameplaySnapshot(q), { initialProps: query });
    expect(result.current.isLoading).toBe(true);
    rerender({ ...query, search: 'cargo' });
    expect(answers).toHaveLength(2);
    await act(async () => answers[1].resolve(answer('newer')));
    await act(async () => answers[0].resolve(answer('older')));
    expect(result.current.snapshot?.fetchedAt).toBe('newer');
    expect(result.current.isLoading).toBe(false);
  });

  it('shows its fixed text for a plain-text failure, keeping the snapshot and the error until a success', async () => {
    const { answers } = pendingBridge();
    const { result } = renderHook(() => useGameplaySnapshot(query));
    await act(async () => answers[0].resolve(answer('first')));

    act(() => void result.current.refresh());
    await act(async () => answers[1].reject('no such table: game_events'));
    expect(result.current.error).toBe('Could not load gameplay sessions.');
    expect(result.current.snapshot?.fetchedAt).toBe('first');

    act(() => void result.current.refresh(true));
    expect(result.current.isLoading).toBe(false);
    expect(result.current.error).toBe('Could not load gameplay sessions.');
    await act(async () => answers[2].reject(new Error('The desktop bridge is not available.')));
    expect(result.current.error).toBe('The desktop bridge is not available.');

    act(() => void result.current.refresh());
    expect(result.current.isLoading).toBe(true);
    await act(async () => answers[3].resolve(answer('second')));
    expect(result.current.error).toBeNull();
    expect(result.current.snapshot?.fetchedAt).toBe('second');
  });

  it('refreshes silently every 15 s and 750 ms after a burst of "gameplay-updated", until the query changes', async () => {
    const bridge = installFakeBridge(() => snapshot);
    const { result, rerender, unmount } = renderHook((q: SnapshotQuery) => useGameplaySnapshot(q), { initialProps: query });
    await act(flush);
    const calls = () => bridge.callsOf('get_gameplay_snapshot').length;
    expect(calls()).toBe(1);
    bridge.emit('gameplay-updated');
    await act(() => vi.advanceTimersByTimeAsync(500));
    bridge.emit('gameplay-updated');
    // a pending event refresh is dropped with the old query
    rerender({ ...query, category: 'Cargo' });
    await act(() => vi.advanceTimersByTimeAsync(750));
    expect(bridge.callsOf('get_gameplay_snapshot').map((args) => args.category)).toEqual([null, 'Cargo']);
    bridge.emit('gameplay-updated');
    await act(() => vi.advanceTimersByTimeAsync(750));
    expect(calls()).toBe(3);
    expect(result.current.isLoading).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(15_000 - 750));
    expect(calls()).toBe(4);
    unmount();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(calls()).toBe(4);
    expect(bridge.listeners('gameplay-updated')).toBe(0);
  });
});
