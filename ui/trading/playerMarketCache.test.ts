import { afterEach, describe, expect, it, vi } from 'vitest';
import { playerMarketCacheKey, playerMarketCachePrefix, readPlayerMarketCache, writePlayerMarketCache } from './playerMarketCache';

const result = (fetchedAt: number) => ({ listings: [], fetchedAt });
const cachedKeys = () => Object.keys(localStorage).filter((key) => key.startsWith(playerMarketCachePrefix)).sort();
const keyOf = (n: number) => playerMarketCacheKey(`player${n}`, '');

afterEach(() => {
  localStorage.clear();
});

describe('the player marketplace cache', () => {
  it('keys a player and search as a JSON pair, lower-cased, the search trimmed', () => {
    expect(playerMarketCacheKey('Ann_Lee', '  Ore ')).toBe('keldra:player-marketplace:v3:["ann_lee","ore"]');
    expect(playerMarketCacheKey('', '')).toBe('keldra:player-marketplace:v3:["",""]');
  });

  it.each<[string, string | null, boolean]>([
    ['a valid entry', '{"listings":[],"fetchedAt":5}', true],
    ['no list', '{"listings":{},"fetchedAt":5}', false],
    ['fetchedAt as text', '{"listings":[],"fetchedAt":"5"}', false],
    ['not JSON', '{', false],
    ['nothing', null, false],
  ])('reads %s', (_case, stored, valid) => {
    if (stored !== null) localStorage.setItem(keyOf(1), stored);
    expect(readPlayerMarketCache(keyOf(1)) !== null).toBe(valid);
  });

  it.each<[string, () => void, number, string[]]>([
    // written in an order that differs from their fetchedAt: the stored time counts
    ['a 21st key evicts the oldest by fetchedAt', () => [...Array(20).keys()].reverse().forEach((n) => writePlayerMarketCache(keyOf(n), result(1000 + n))), 99, [keyOf(0)]],
    [
      'unreadable entries go first',
      () => {
        for (let n = 0; n < 19; n += 1) writePlayerMarketCache(keyOf(n), result(1000 + n));
        localStorage.setItem(keyOf(50), 'broken');
      },
      99,
      [keyOf(50)],
    ],
    ['rewriting a kept key evicts nothing', () => [...Array(20).keys()].forEach((n) => writePlayerMarketCache(keyOf(n), result(1000 + n))), 0, []],
  ])('%s', (_case, fill, written, evicted) => {
    fill();
    const before = cachedKeys();
    writePlayerMarketCache(keyOf(written), result(5000));
    expect(cachedKeys()).toHaveLength(20);
    expect(before.filter((key) => !cachedKeys().includes(key))).toEqual(evicted);
    expect(readPlayerMarketCache(keyOf(written))?.fetchedAt).toBe(5000);
  });

  it('keeps other keys and ignores a failed write', () => {
    localStorage.setItem('keldra:ui-state:v1:player-market.sort', '"newest"');
    for (let n = 0; n < 25; n += 1) localStorage.setItem(keyOf(n), JSON.stringify(result(n)));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => writePlayerMarketCache(keyOf(99), result(5000))).not.toThrow();
    // room was made before the write
    expect(cachedKeys()).toHaveLength(19);
    expect(localStorage.getItem('keldra:ui-state:v1:player-market.sort')).toBe('"newest"');
  });
});
