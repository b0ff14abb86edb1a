// @vitest-environment jsdom
// The Blueprints view at 2,000 wiki records: one keystroke's filter and sort,
// and the stored list's write and read. Run by hand:
// `npx vitest bench --run bench/blueprints` in ui/; prints one JSON object of
// its own figures (ms, median and 95th percentile, stored size) at the end.
import { bench, describe } from 'vitest';
import { storeJson } from '../frame/webStorage';
import { matchingBlueprints, type BlueprintFilters } from '../reference/blueprintFilters';
import { blueprintListKey, loadBlueprintList, type BlueprintList } from '../reference/blueprintsClient';
import { blueprintRecord } from '../reference/testBlueprints';
import { benchFigures } from './figures';

const count = 2_000;
const materials = ['Laranite', 'Taranite', 'Agricium', 'Hadanite', 'Quantainium', 'Titanium', 'Copper', 'Iron'];
const categories = ['Weapon', 'Armor', 'Medical', 'Food', 'Component', 'Tool'];
const hex = (n: number) => n.toString(16).padStart(12, '0');

// Records shaped like the wiki's list entries, members the page does not read included.
const list: BlueprintList = {
  version: '4.2.0-LIVE.9876543',
  fetchedAt: '2026-12-16T10:00:00.000Z',
  blueprints: Array.from({ length: count }, (_, i) =>
    blueprintRecord({
      uuid: `00000000-0000-4000-8000-${hex(i)}`,
      key: `bp_${categories[i % categories.length].toLowerCase()}_${i}`,
      output_name: `${['Karna', 'Arclight', 'Zeus', 'Pembroke', 'Venture'][i % 5]} ${categories[i % categories.length]} Mk ${i}`,
      output: { uuid: `10000000-0000-4000-8000-${hex(i)}`, type_label: categories[i % categories.length], grade: 'ABCD'[i % 4], class: 'Item' },
      game_version: '4.2.0-LIVE.9876543',
      ingredients: Array.from({ length: 2 + (i % 4) }, (_, k) => ({
        name: materials[(i + k) % materials.length],
        uuid: `20000000-0000-4000-8000-${hex(i * 8 + k)}`,
        quantity_scu: ((i * 7 + k) % 40) / 8,
      })),
      dismantle_returns: [{ name: materials[i % materials.length], quantity_scu: 0.05 }],
      craft_time_seconds: i % 9 ? 30 + ((i * 37) % 900) : null,
      is_available_by_default: i % 3 === 0,
      unlocking_missions_count: i % 3 === 1 ? 2 : 0,
    }),
  ),
};
const stored = JSON.stringify(list);

const { timed } = benchFigures({
  blueprints: count,
  storedChars: stored.length,
  storedBytes: new TextEncoder().encode(stored).length,
});

const owned = new Set(list.blueprints.filter((_, i) => i % 5 === 0).map((b) => b.uuid));
const wanted = new Set<string>();
const typed: BlueprintFilters = { query: 'lara', category: 'all', collection: 'all', availability: 'all', sort: 'name' };

describe(`one keystroke over ${count.toLocaleString('en')} blueprints (aim: under 16 ms)`, () => {
  bench('search "lara", by name', timed('keystroke:name', () => matchingBlueprints(list.blueprints, typed, owned, wanted)));
  bench('search "lara", by craft time', timed('keystroke:time', () => matchingBlueprints(list.blueprints, { ...typed, sort: 'time' }, owned, wanted)));
  bench('no search, owned, by name', timed('owned:name', () => matchingBlueprints(list.blueprints, { ...typed, query: '', collection: 'owned' }, owned, wanted)));
});

describe(`the stored list of ${count.toLocaleString('en')} blueprints`, () => {
  bench('write', timed('write', () => storeJson(blueprintListKey, list)));
  bench('read and check', timed('read', () => loadBlueprintList()));
});
