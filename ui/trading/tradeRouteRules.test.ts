import { describe, expect, it } from 'vitest';
import { shownAmount, storedAmount } from './marketFormat';
import { testTerminal as terminal } from './testMarket';
import type { MarketTerminal } from './tradeMarketClient';
import {
  affordableUnits,
  autoloadSeconds,
  estimateRouteDistance,
  getCargoAccessProfile,
  manualHandlingSeconds,
  readCriterion,
  splitIntoBoxes,
  terminalMatchesFilter,
  travelSeconds,
} from './tradeRouteRules';

const dockAndPort = { hasDockingPort: true, hasLoadingDock: true };

describe('cargo access', () => {
  it.each<[string, string | null, string]>([
    ['Hull C with blanks around it', '  Hull C ', 'external-dock'],
    ['Hull D in capitals', 'HULL D', 'external-dock'],
    ['Hull E', 'hull e', 'external-dock'],
    ['Hull C Mk2', 'Hull C Mk2', 'standard'],
    ['Hull A', 'Hull A', 'standard'],
    ['no ship', null, 'standard'],
  ])('%s', (_case, name, mode) => {
    const profile = getCargoAccessProfile(name === null ? null : { name });
    expect(profile.mode).toBe(mode);
    expect(profile.label).toBe(mode === 'standard' ? 'Standard cargo access' : 'External loading required');
  });

  const station = terminal(7, 'Station', 1, 'Station', { supportsAutoload: true, ...dockAndPort });
  it.each<[string, MarketTerminal, Parameters<typeof terminalMatchesFilter>[1], number | null, boolean, 'standard' | 'external-dock', boolean]>([
    ['no filter', station, null, null, false, 'standard', true],
    ['ids of 0 are none', station, 0, 0, true, 'external-dock', true],
    ['its system and id', station, 1, 7, false, 'standard', true],
    ['another system', station, 2, null, false, 'standard', false],
    ['another terminal', station, null, 8, false, 'standard', false],
    ['no automated loading', { ...station, supportsAutoload: false }, null, null, true, 'standard', false],
    ['a loading dock without a docking port', { ...station, hasDockingPort: false }, null, null, false, 'external-dock', false],
    ['a docking port without a loading dock', { ...station, hasLoadingDock: false }, null, null, false, 'external-dock', false],
    ['neither, for a standard ship', { ...station, hasDockingPort: false, hasLoadingDock: false }, null, null, false, 'standard', true],
  ])('terminal filter: %s', (_case, candidate, systemId, terminalId, autoloadOnly, mode, matches) => {
    expect(terminalMatchesFilter(candidate, systemId, terminalId, autoloadOnly, mode)).toBe(matches);
  });
});

describe('funds, boxes and handling', () => {
  it.each<[number | null, number, boolean, number]>([
    [400, 950, true, 0],
    [500, 950, true, 0],
    [10_500, 950, true, 10],
    [10_500, 950, false, 11],
    [0, 10, false, 0],
    [-5, 10, false, 0],
    [null, 10, true, Number.POSITIVE_INFINITY],
  ])('funds %s at %s aUEC (automated %s) buy %s units', (funds, buyPrice, autoload, units) => {
    expect(affordableUnits(funds, buyPrice, autoload)).toBe(units);
  });

  it('splits greedily, largest box first, and times each side', () => {
    const tenScu = splitIntoBoxes(10, [2, 4]);
    expect(tenScu).toEqual([
      { size: 4, count: 2 },
      { size: 2, count: 1 },
    ]);
    expect([manualHandlingSeconds(tenScu), autoloadSeconds(tenScu)]).toEqual([150, 86]);
    // 16 of the 48 SCU fit no box and take no time
    const fortyEight = splitIntoBoxes(48, [24, 32]);
    expect(fortyEight).toEqual([{ size: 32, count: 1 }]);
    expect([manualHandlingSeconds(fortyEight), autoloadSeconds(fortyEight)]).toEqual([90, 120]);
    // a size outside the table takes 4 s per SCU
    expect(autoloadSeconds(splitIntoBoxes(7, [3]))).toBe(60 + 2 * 12);
    expect(splitIntoBoxes(0, [1, 2])).toEqual([]);
  });
});

describe('fall-back distances and travel time', () => {
  const at = (systemId: number, systemName: string, location: string) =>
    terminal(systemId * 10, location, systemId, location, { systemName });
  it.each<[string, MarketTerminal, MarketTerminal, number]>([
    ['Stanton to Pyro', at(1, 'Stanton', 'Port Tressler, microTech'), at(2, 'Pyro', 'Ruin Station'), 64],
    ['Pyro to Stanton', at(2, 'Pyro', 'Ruin Station'), at(1, 'Stanton', 'Port Tressler, microTech'), 64],
    ['Stanton to Nyx', at(1, 'Stanton', 'A'), at(3, 'Nyx', 'B'), 136],
    ['Nyx to Pyro', at(3, 'Nyx', 'A'), at(2, 'Pyro', 'B'), 58],
    // names sort by character code: "Pyro|stanton" is no known pair
    ['an unknown pair', at(2, 'Pyro', 'A'), at(1, 'stanton', 'B'), 90],
    ['the same one-part moon', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'Wala'), 4],
    ['a station and a city on one planet, any case', at(1, 'Stanton', 'Baijini Point, ArcCorp'), at(1, 'Stanton', 'Area18,  arccorp '), 18],
    ['two one-part moons', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'Daymar'), 50],
    ['a one-part location and its own name as a last part', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'Outpost, Wala'), 50],
    ['locations that differ only in case', at(1, 'Stanton', 'Wala'), at(1, 'Stanton', 'wala'), 50],
  ])('%s', (_case, origin, destination, gm) => {
    expect(estimateRouteDistance(origin, destination)).toBe(gm);
  });

  it.each([
    [20, 173],
    [4, 35],
    [0, 0],
    [-3, 0],
  ])('%s Gm take %s s', (gm, seconds) => {
    expect(travelSeconds(gm)).toBe(seconds);
  });
});

describe('an amount as typed', () => {
  // the text, how it is kept, what that reads as, and what the field shows once left
  it.each<[string, string, number | null, string]>([
    ['250000', '250000', 250000, '250,000'],
    ['250,000', '250000', 250000, '250,000'],
    ['  1234567 ', '1234567', 1234567, '1,234,567'],
    ['2 500', '2500', 2500, '2,500'],
    ['1,000.5', '1000.5', 1000.5, '1,000.5'],
    ['0', '0', 0, '0'],
    ['-5', '-5', null, '-5'],
    ['lots', 'lots', null, 'lots'],
    ['1,000 aUEC', '1,000 aUEC', null, '1,000 aUEC'],
    ['   ', '   ', null, '   '],
    ['', '', null, ''],
  ])('%j', (text, kept, amount, shown) => {
    expect(storedAmount(text)).toBe(kept);
    expect(readCriterion(kept)).toBe(amount);
    expect(shownAmount(kept)).toBe(shown);
  });
});
