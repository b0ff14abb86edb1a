import { describe, expect, it } from 'vitest';
import {
  indexById,
  isSet,
  occurrenceKeys,
  readNumber,
  readRecords,
  readText,
  readUexList,
  readWikiRecord,
  shopLocationsByOwner,
  terminalLocation,
} from './outsideData';

describe('reading values', () => {
  it.each<[unknown, number]>([
    [12.5, 12.5],
    [' 42 ', 42],
    ['', 0],
    ['-3', -3],
    ['12abc', 0],
    ['Infinity', 0],
    [Number.NaN, 0],
    [true, 1],
    [false, 0],
    [null, 0],
    [undefined, 0],
    [[7], 0],
    [{}, 0],
  ])('as a number: %o → %d', (value, expected) => {
    expect(readNumber(value)).toBe(expected);
  });

  it.each<[unknown, boolean]>([
    [1, true],
    [2, true],
    ['0', true],
    ['yes', true],
    [true, true],
    [0, false],
    ['', false],
    [false, false],
    [null, false],
    [undefined, false],
  ])('set: %o → %s', (value, expected) => {
    expect(isSet(value)).toBe(expected);
  });

  it.each<[unknown, string | null, string | null]>([
    ['Aegis', 'Unknown manufacturer', 'Aegis'],
    ['', 'Unknown manufacturer', 'Unknown manufacturer'],
    [42, 'Unknown manufacturer', 'Unknown manufacturer'],
    [null, null, null],
    [{ name: 'x' }, '', ''],
  ])('as text: %o (else %o) → %o', (value, fallback, expected) => {
    expect(readText(value, fallback)).toBe(expected);
  });

  it('as text without a fallback gives ""', () => {
    expect([readText(undefined), readText(' '), readText(['a'])]).toEqual(['', ' ', '']);
  });
});

describe('envelopes', () => {
  const fails = 'UEX returned an unexpected response.';

  it.each<[string, unknown, unknown]>([
    ['an ok list, non-object records skipped', { status: 'ok', data: [{ id: 1 }, null, 'x', [2], { id: 3 }] }, [{ id: 1 }, { id: 3 }]],
    ['an empty list', { status: 'ok', data: [] }, []],
    ['another status', { status: 'error', data: [] }, fails],
    ['status "OK" in capitals', { status: 'OK', data: [] }, fails],
    ['no status', { data: [] }, fails],
    ['data that is an object', { status: 'ok', data: { id: 1 } }, fails],
    ['data that is missing', { status: 'ok' }, fails],
    ['an answer that is not an object', 'ok', fails],
    ['null', null, fails],
  ])('trade-data list: %s', (_name, answer, expected) => {
    if (typeof expected === 'string') expect(() => readUexList(answer, fails)).toThrow(new Error(fails));
    else expect(readUexList(answer, fails)).toEqual(expected);
  });

  it('a list that is not an array fails with the caller\'s text', () => {
    expect(() => readRecords({ length: 1, 0: {} }, 'Invalid list.')).toThrow(new Error('Invalid list.'));
  });

  it.each<[string, unknown, unknown]>([
    ['a record', { data: { name: 'Gladius' }, meta: {} }, { name: 'Gladius' }],
    ['a list', { data: [{ name: 'Gladius' }] }, 'Could not load ship details.'],
    ['no data', { meta: {} }, 'Could not load ship details.'],
    ['null data', { data: null }, 'Could not load ship details.'],
    ['no object', [], 'Could not load ship details.'],
  ])('wiki record: %s', (_name, answer, expected) => {
    if (typeof expected === 'string') expect(() => readWikiRecord(answer, expected)).toThrow(new Error(expected));
    else expect(readWikiRecord(answer, 'unused')).toEqual(expected);
  });
});

describe('terminals and shops', () => {
  it.each<[string, Record<string, unknown> | undefined, string]>([
    ['station, planet and system', { space_station_name: 'RR HUR LEO', planet_name: 'Hurston', star_system_name: 'Stanton' }, 'Everus Harbor, Hurston, Stanton'],
    ['the city when there is no station', { space_station_name: '', city_name: 'Lorville', planet_name: 'Hurston' }, 'Lorville, Hurston'],
    ['a blank station gives way to the next place', { space_station_name: '  ', outpost_name: 'Shubin SAL-2', star_system_name: 'Stanton' }, 'Shubin SAL-2, Stanton'],
    ['the display name last among places', { displayname: 'Grim HEX', moon_name: null, planet_name: 7 }, 'Grim HEX'],
    ['a repeat shown once', { city_name: 'New Babbage', planet_name: 'MTP New Babbage' }, 'New Babbage'],
    ['nothing usable', { id: 3 }, ''],
    ['an unknown terminal', undefined, 'Location details unavailable'],
  ])('location: %s', (_name, terminal, expected) => {
    expect(terminalLocation(terminal)).toBe(expected);
  });

  it('lists each owner\'s shops cheapest first, skipping rows without a price', () => {
    const terminals = indexById(
      [{ id: 1, city_name: 'Lorville' }, { id: 2, city_name: 'Area18' }],
      [{ id: '2', space_station_name: 'RR ARC LEO' }],
    );
    const rows = [
      { id_vehicle: 7, id_terminal: 1, terminal_name: 'Vantage Rentals', price_rent: 900 },
      { id_vehicle: '7', id_terminal: 2, terminal_name: 'RR ARC LEO', price_rent: '300' },
      { id_vehicle: 7, id_terminal: 9, terminal_name: 'Elsewhere', price_rent: 900 },
      { id_vehicle: 7, id_terminal: 1, terminal_name: 'Free', price_rent: 0 },
      { id_vehicle: 8, id_terminal: 1, terminal_name: 'No price' },
    ];
    const shops = shopLocationsByOwner(rows, 'id_vehicle', 'price_rent', terminals);
    expect([...shops.keys()]).toEqual([7]);
    expect(shops.get(7)).toEqual([
      { terminal: 'Baijini Point', location: 'Baijini Point', price: 300 },
      { terminal: 'Vantage Rentals', location: 'Lorville', price: 900 },
      { terminal: 'Elsewhere', location: 'Location details unavailable', price: 900 },
    ]);
  });

  it('keys repeated ids by their occurrence', () => {
    const keys = occurrenceKeys([7, '7', 8, 7]);
    expect(keys).toEqual(['7:1', '7:2', '8:1', '7:3']);
    expect(new Set(occurrenceKeys(['5:1', '5', '5'])).size).toBe(3);
  });
});
