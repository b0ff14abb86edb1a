import { describe, expect, it } from 'vitest';
import {
  acquisitionLabel,
  blueprintLine,
  categoryOptions,
  craftTimeText,
  matchingBlueprints,
  quantityText,
  standingText,
  type BlueprintFilters,
} from './blueprintFilters';
import { blueprintRecord } from './testBlueprints';

const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const blueprints = [
  blueprintRecord({ uuid: uuid(1), output_name: 'Zeus Helmet', output: { type_label: 'Armor' }, craft_time_seconds: 300, is_available_by_default: true, ingredients: [{ name: 'Laranite' }] }),
  blueprintRecord({ uuid: uuid(2), output_name: 'arrow Rifle', output: { type_label: 'Weapon' }, unlocking_missions_count: 2, ingredients: [{ name: 'Taranite' }, { name: 7 }] }),
  blueprintRecord({ uuid: uuid(3), output_name: 'Bolt Pistol', output: {}, craft_time_seconds: 60, unlocking_missions_count: '1' }),
  blueprintRecord({ uuid: uuid(4), output_name: 'Apex Knife', output: { type_label: 'Weapon' } }),
];
const all: BlueprintFilters = { query: '', category: 'all', collection: 'all', availability: 'all', sort: 'name' };
const owned = new Set([uuid(1), uuid(3)]);
const wanted = new Set([uuid(4)]);

describe('matching blueprints', () => {
  it.each<[string, Partial<BlueprintFilters>, string[]]>([
    ['everything by name in locale order', {}, ['Apex Knife', 'arrow Rifle', 'Bolt Pistol', 'Zeus Helmet']],
    ['an ingredient, trimmed and in any case', { query: '  LARAN ' }, ['Zeus Helmet']],
    ['a name part', { query: 'rifle' }, ['arrow Rifle']],
    ['a category', { category: 'Weapon' }, ['Apex Knife', 'arrow Rifle']],
    ['the fallback category', { category: 'Uncategorized' }, ['Bolt Pistol']],
    ['owned marks', { collection: 'owned' }, ['Bolt Pistol', 'Zeus Helmet']],
    ['wanted marks', { collection: 'wanted' }, ['Apex Knife']],
    ['missions, a count as text included', { availability: 'Mission-linked' }, ['arrow Rifle', 'Bolt Pistol']],
    ['unknown acquisition', { availability: 'Acquisition unknown' }, ['Apex Knife']],
    ['craft time, missing times last in name order', { sort: 'time' }, ['Bolt Pistol', 'Zeus Helmet', 'Apex Knife', 'arrow Rifle']],
    ['filters together', { category: 'Weapon', collection: 'wanted', query: 'knife' }, ['Apex Knife']],
  ])('%s', (_, filters, names) => {
    expect(matchingBlueprints(blueprints, { ...all, ...filters }, owned, wanted).map((b) => b.output_name)).toEqual(names);
  });

  it('offers categories in plain character-code order', () => {
    const lower = blueprintRecord({ output: { type_label: 'ammo' } });
    expect(categoryOptions([...blueprints, lower])).toEqual(['Armor', 'Uncategorized', 'Weapon', 'ammo']);
  });
});

describe('row texts', () => {
  it.each<[string, unknown, string]>([
    ['90 s', 90, '1.5 min'],
    ['a third of a minute', 20, '0.33 min'],
    ['zero', 0, '0 min'],
    ['a text', '90', 'Craft time unknown'],
    ['none', undefined, 'Craft time unknown'],
  ])('craft time of %s', (_, seconds, text) => {
    expect(craftTimeText(seconds)).toBe(text);
  });

  it.each<[string, Record<string, unknown>, string]>([
    ['SCU', { quantity_scu: 0.125 }, '0.125 SCU'],
    ['SCU before items', { quantity_scu: 1.1234567, quantity: 3 }, '1.123457 SCU'],
    ['items', { quantity: 2 }, '2 item(s)'],
    ['many items, grouped', { quantity: 1500 }, '1,500 item(s)'],
    ['a text amount', { quantity_scu: '2' }, 'Quantity unknown'],
    ['nothing', {}, 'Quantity unknown'],
  ])('amount in %s', (_, node, text) => {
    expect(quantityText(node)).toBe(text);
  });

  it.each<[string, unknown, string]>([
    ['a named rank', { name: 'Applicant', min_reputation: 1500 }, 'Applicant (rank begins at 1,500 reputation)'],
    ['no name', { min_reputation: 0 }, 'Unnamed standing (rank begins at 0 reputation)'],
    ['no number', { name: 'Enforcer', min_reputation: '5' }, 'Enforcer'],
    ['none', null, 'Not supplied'],
  ])('standing of %s', (_, standing, text) => {
    expect(standingText(standing)).toBe(text);
  });

  it('lines up category, time, acquisition and a grade given as text or number', () => {
    expect(blueprintLine(blueprints[0])).toBe('Armor | 5 min | Available by default');
    expect(blueprintLine({ ...blueprints[3], output: { type_label: 'Weapon', grade: 'A' } })).toBe('Weapon | Craft time unknown | Acquisition unknown | Grade A');
    expect(blueprintLine({ ...blueprints[2], output: { grade: 2 } })).toBe('Uncategorized | 1 min | Mission-linked | Grade 2');
    // an object is never shown
    expect(blueprintLine({ ...blueprints[2], output: { grade: { tier: 1 } } })).toBe('Uncategorized | 1 min | Mission-linked');
    expect(acquisitionLabel(blueprintRecord({ is_available_by_default: true, unlocking_missions_count: 3 }))).toBe('Available by default');
  });
});
