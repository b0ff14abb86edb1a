// @vitest-environment node
// The Components view's work: building the snapshot from the trade-data lists,
// and one keystroke's filter and sort. Run by hand:
// `npx vitest bench --run bench/components --outputJson ../build/bench-components.json` in ui/.
import { bench, describe } from 'vitest';
import { matchingComponents, type ComponentFilters } from '../reference/componentFilters';
import { buildComponentSnapshot, componentCategoryIds, type ComponentAnswers } from '../reference/componentsClient';

const makers = ['Aegis Dynamics', 'Behring', 'Gorgon Defender Industries', 'Klaus & Werner', 'Roberts Space Industries', 'Wen/Cassel'];
const sections = ['Vehicle Weapons', 'Systems', 'Avionics', 'Propulsion', 'Mining'];
const kinds = ['Coolers', 'Shield Generators', 'Power Plants', 'Quantum Drives', 'Guns', 'Missiles', 'Mining Lasers'];
const ok = (data: unknown[]) => ({ status: 'ok', data });

// 3,000 items over the 22 categories, 20,000 price rows over 40 terminals.
const items = Array.from({ length: 3_000 }, (_, i) => ({
  id: i + 1,
  uuid: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
  name: `${kinds[i % kinds.length]} ${['Mk', 'XL', 'Pro', 'Lite'][i % 4]} ${i}`,
  company_name: makers[i % makers.length],
  section: sections[i % sections.length],
  category: kinds[i % kinds.length],
  size: i % 9 === 0 ? 0 : (i % 6) + 1,
  game_version: '4.2',
}));
const answers: ComponentAnswers = {
  categories: componentCategoryIds.map((_, c) => ok(items.filter((_, i) => i % componentCategoryIds.length === c))),
  prices: ok(
    Array.from({ length: 20_000 }, (_, i) => ({
      id_item: (i * 7919) % 3_000 + 1,
      id_category: componentCategoryIds[i % componentCategoryIds.length],
      id_terminal: (i % 40) + 1,
      terminal_name: `Shop ${i % 40} - HUR-L${i % 5}`,
      price_buy: i % 17 === 0 ? 0 : 1_000 + ((i * 31) % 90_000),
    })),
  ),
  terminals: ok(
    Array.from({ length: 40 }, (_, i) => ({ id: i + 1, space_station_name: `HUR-L${i % 5}`, planet_name: 'Hurston', star_system_name: 'Stanton' })),
  ),
};

describe('the snapshot of 3,000 items and 20,000 price rows', () => {
  bench('buildComponentSnapshot', () => {
    buildComponentSnapshot(answers, '2026-12-16T10:00:00.000Z');
  });
});

const { components } = buildComponentSnapshot(answers, '2026-12-16T10:00:00.000Z');
const typed: ComponentFilters = { search: 'mk 1', manufacturer: 'all', category: 'all', size: 'all', availability: 'all', sort: 'name' };

describe('one keystroke over 3,000 components (aim: under 16 ms)', () => {
  for (const sort of ['name', 'manufacturer', 'size', 'price']) {
    bench(`search "mk 1", sort ${sort}`, () => {
      matchingComponents(components, { ...typed, sort });
    });
  }
  bench('no search, sort size, purchase only', () => {
    matchingComponents(components, { ...typed, search: '', availability: 'purchase', sort: 'size' });
  });
});
