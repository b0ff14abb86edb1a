import { describe, expect, it } from 'vitest';
import { storageBytes, storedJsonText } from './storageText';

describe('JSON as it is stored', () => {
  it.each<[string, 'one byte a character' | 'as it is', unknown]>([
    ['plain Latin-1', 'one byte a character', { name: 'Café Ñandú', n: [1, 2.5, null] }],
    ['typographic marks and letters beyond Latin-1', 'one byte a character', { name: 'Dumper’s Depot — Area18', place: 'Łódź Freight Yards' }],
    ['a character outside the first plane', 'one byte a character', 'Ship 🚀 ready'],
    ['a lone surrogate', 'one byte a character', 'broken \ud800 text'],
    ['a leading byte-order mark', 'one byte a character', '\ufeffguide'],
    ['mostly wider characters', 'as it is', '星际公民指南'],
  ])('%s reads back the same, stored %s', (_case, stored, value) => {
    const text = storedJsonText(value);
    expect(JSON.parse(text)).toEqual(value);
    expect(storageBytes(text)).toBe(stored === 'as it is' ? 2 * JSON.stringify(value).length : text.length);
  });
});
