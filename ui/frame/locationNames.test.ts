import { describe, expect, it } from 'vitest';
import { firstLocationName, locationAliases, normalizeLocationName } from './locationNames';

describe('normalizeLocationName', () => {
  it.each<[string | null | undefined, string]>([
    ['  rr-arc-leo  ', 'Baijini Point'],
    ['Seraphim', 'Seraphim Station'],
    ['RR_HUR_L4', 'HUR-L4'],
    ['rr mic l1', 'MIC-L1'],
    ['RR ARC L6', 'RR ARC L6'],
    ['Admin - RR MIC LEO Terminal', 'Admin - Port Tressler Terminal'],
    ['TDD rr__cru--leo', 'TDD Seraphim Station'],
    ['Refinery at rr_hur-l2 and RR ARC L5', 'Refinery at HUR-L2 and ARC-L5'],
    ['Green Imperial Housing Exchange', 'Grim HEX'],
    ['GrimHEX', 'Grim HEX'],
    ['mtp.new_babbage', 'New Babbage'],
    ['Lorville (L19)', 'Lorville'],
    ['  Area18  ', 'Area18'],
    ['   ', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('%j gives %j', (input, expected) => {
    expect(normalizeLocationName(input)).toBe(expected);
  });

  it('maps every alias key to its name', () => {
    expect(Object.keys(locationAliases)).toHaveLength(14);
    for (const [key, name] of Object.entries(locationAliases)) {
      expect(normalizeLocationName(key.toLowerCase())).toBe(name);
    }
  });

  it('never takes a name from the object prototype', () => {
    expect(normalizeLocationName('constructor')).toBe('constructor');
  });
});

describe('firstLocationName', () => {
  it.each<[(string | null | undefined)[], string]>([
    [[null, '   ', 'MIC LEO'], 'Port Tressler'],
    [[undefined, 'Area18', 'MIC LEO'], 'Area18'],
    [[null, ' ', ''], ''],
    [[], ''],
  ])('%j gives %j', (names, expected) => {
    expect(firstLocationName(...names)).toBe(expected);
  });
});
