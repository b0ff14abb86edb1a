import { afterEach, describe, expect, it } from 'vitest';
import { getCachedTradeMarket, tradeMarketKey } from './storedTradeMarket';

afterEach(() => localStorage.clear());

describe('getCachedTradeMarket', () => {
  it.each<[string, string, boolean]>([
    ['text that is not JSON', '{', false],
    ['no fetchedAt', '{"terminals":[],"prices":[]}', false],
    ['an empty fetchedAt', '{"fetchedAt":"","terminals":[],"prices":[]}', false],
    ['terminals not a list', '{"fetchedAt":"t","terminals":{},"prices":[]}', false],
    ['no prices', '{"fetchedAt":"t","terminals":[]}', false],
    ['a list', '[]', false],
    ['no systems', '{"fetchedAt":"t","terminals":[],"prices":[]}', true],
  ])('%s', (_case, stored, valid) => {
    localStorage.setItem(tradeMarketKey, stored);
    expect(getCachedTradeMarket()).toEqual(valid ? { fetchedAt: 't', systems: [], terminals: [], prices: [] } : null);
  });
});
