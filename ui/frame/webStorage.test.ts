import { afterEach, describe, expect, it, vi } from 'vitest';
import { useQuotaStorage } from '../test/quotaStorage';
import { cacheTimesKey, readStoredJson, storeJson, storeUserText } from './webStorage';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

// Caches a, b, c of 101 bytes each (key and value), written in that order a second apart.
function fillCaches(quota: number) {
  const storage = useQuotaStorage(quota);
  vi.useFakeTimers({ now: 1_000_000, toFake: ['Date'] });
  for (const key of ['a', 'b', 'c']) {
    expect(storeJson(key, 'x'.repeat(98))).toBe(true);
    vi.setSystemTime(Date.now() + 1000);
  }
  return storage;
}

const keys = (storage: Storage) =>
  Array.from({ length: storage.length }, (_, index) => storage.key(index)!).filter((key) => key !== cacheTimesKey).sort();

describe('web storage at its quota', () => {
  it.each<[string, number, () => boolean, string[]]>([
    ['a user value drops only as many caches as it needs, oldest first', 400, () => storeUserText('settings', 'y'.repeat(150)), ['c', 'settings']],
    ['a user value that fits drops nothing', 700, () => storeUserText('settings', 'y'.repeat(150)), ['a', 'b', 'c', 'settings']],
    ['a cache drops the oldest others holding what it needs and tries once more', 400, () => storeJson('d', 'z'.repeat(98)), ['b', 'c', 'd']],
    ['a cache rewritten in place drops nothing for its own old value', 400, () => storeJson('b', 'z'.repeat(98)), ['a', 'b', 'c']],
    ['a cache rewritten in place with a larger value drops only the room it grows by', 400, () => storeJson('b', 'z'.repeat(148)), ['b', 'c']],
    ['a cache larger than the quota is given up', 400, () => !storeJson('d', 'z'.repeat(500)), []],
    ['a cache needing the room of two others drops the two oldest', 400, () => storeJson('d', 'z'.repeat(198)), ['c', 'd']],
    [
      'a cache with a wider character, as earlier releases stored it, frees two bytes a character',
      400,
      () => (localStorage.setItem('a', JSON.stringify('—'.repeat(49))), storeJson('d', 'z'.repeat(98))),
      ['b', 'c', 'd'],
    ],
  ])('%s', (_case, quota, write, left) => {
    const storage = fillCaches(quota);
    expect(write()).toBe(true);
    expect(keys(storage)).toEqual(left);
  });

  it('never drops a user value to make room for a cache or another user value', () => {
    const storage = useQuotaStorage(300);
    expect(storeUserText('settings', 'y'.repeat(150))).toBe(true);
    expect(storeJson('cache', 'x'.repeat(200))).toBe(false);
    expect(storeUserText('view', 'v'.repeat(200))).toBe(false);
    expect(storage.getItem('settings')).toBe('y'.repeat(150));
  });

  it('drops the oldest caches first by when they were written, across reloads of the record', () => {
    const storage = fillCaches(400);
    // b written again: a is now the oldest, then c
    expect(storeJson('b', 'w'.repeat(98))).toBe(true);
    expect(storeUserText('settings', 'y'.repeat(150))).toBe(true);
    expect(keys(storage)).toEqual(['b', 'settings']);
    expect(Object.keys(readStoredJson(cacheTimesKey) as object)).toEqual(['b']);
  });

  it('a cache key ending in a version number removes its other versions only', () => {
    const storage = useQuotaStorage();
    for (const key of ['keldra:list:v1', 'keldra:list:v2', 'keldra:list:v2:detail:x', 'keldra:list-other:v1', 'keldra:ui-state:v1:list']) {
      storage.setItem(key, '1');
    }
    storeJson('keldra:list:v3', 2);
    expect(keys(storage)).toEqual(['keldra:list-other:v1', 'keldra:list:v2:detail:x', 'keldra:list:v3', 'keldra:ui-state:v1:list']);
  });
});
