import { describe, expect, it } from 'vitest';
import { listNotification, newItemsBeforeKnown } from './notifications';

const items = (...ids: string[]) => ids.map((id) => ({ id, title: `Title ${id}` }));

describe('newItemsBeforeKnown', () => {
  it.each([
    ['no seen set yet (the first list)', undefined, []],
    ['the first item already seen (k = 0)', new Set(['a']), []],
    ['no item seen (the whole list replaced)', new Set(['x']), []],
    ['k = 2 with one of the two before it seen', new Set(['b', 'c']), ['a']],
    ['k = 3, nothing before it seen', new Set(['d']), ['a', 'b', 'c']],
  ])('%s', (_, seen, expected) => {
    expect(newItemsBeforeKnown(items('a', 'b', 'c', 'd'), seen).map((i) => i.id)).toEqual(expected);
  });
});

describe('notification texts', () => {
  it.each([
    ['announcements', 1, 'New Star Citizen announcement', 'Title a'],
    ['announcements', 4, '4 new Star Citizen announcements', 'Title a\nTitle b\nTitle c'],
    ['patch-notes', 1, 'New Star Citizen patch notes', 'Title a'],
    ['patch-notes', 2, '2 new Star Citizen patch notes', 'Title a\nTitle b'],
    ['news', 1, 'New RSI Comm-Link article', 'Title a'],
    ['news', 3, '3 new RSI Comm-Link articles', 'Title a\nTitle b\nTitle c'],
  ] as const)('%s, %i new', (feed, n, title, body) => {
    expect(listNotification(feed, items('a', 'b', 'c', 'd').slice(0, n))).toEqual({ title, body });
  });
});
