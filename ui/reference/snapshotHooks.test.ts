import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useSnapshotState } from '../frame/snapshotState';
import { fetchComponentSnapshot, loadComponentSnapshot } from './componentsClient';
import { fetchShipSnapshot, loadShipSnapshot } from './shipsClient';
import { useComponents } from './useComponents';
import { useShips } from './useShips';

// The shared hook as it is, watched for what the two lists hand it.
vi.mock('../frame/snapshotState', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../frame/snapshotState')>();
  return { ...actual, useSnapshotState: vi.fn(actual.useSnapshotState) };
});

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('the reference lists on the shared snapshot hook', () => {
  it.each([
    ['useShips', useShips, loadShipSnapshot, fetchShipSnapshot, 'Could not refresh ship data.'],
    ['useComponents', useComponents, loadComponentSnapshot, fetchComponentSnapshot, 'Could not refresh component data.'],
  ])('%s refreshes every 12 hours and words its own failure', (_name, hook, readStored, fetchSnapshot, refreshFailedText) => {
    vi.stubGlobal('fetch', () => new Promise<Response>(() => undefined));
    renderHook(() => hook());
    expect(vi.mocked(useSnapshotState).mock.calls.at(-1)).toEqual([{ readStored, fetchSnapshot, refreshFailedText }, 12 * 60 * 60 * 1000]);
  });
});
