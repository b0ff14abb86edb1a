import { describe, expect, it } from 'vitest';
import {
  componentCategoryOptions,
  componentManufacturerOptions,
  componentSizeOptions,
  matchingComponents,
  type ComponentFilters,
} from './componentFilters';
import type { ShipComponent } from './componentsClient';
import { testComponent } from './testComponents';

const shop = (price: number) => ({ terminal: 'T', location: 'L', price });
const all: ComponentFilters = { search: '', manufacturer: 'all', category: 'all', size: 'all', availability: 'all', sort: 'name' };

const components: ShipComponent[] = [
  testComponent({ id: 1, name: 'Zephyr', size: '10', manufacturer: 'anvil', purchaseLocations: [shop(900)] }),
  testComponent({ id: 2, name: 'Bracer', size: '—', manufacturer: 'Zeta', section: 'Systems', category: 'Coolers' }),
  testComponent({ id: 3, name: 'Atlas', size: '2', manufacturer: 'Aegis', purchaseLocations: [shop(300), shop(500)] }),
  testComponent({ id: 4, name: 'Arbor', size: '—', category: 'Mining Lasers', purchaseLocations: [shop(300)] }),
  testComponent({ id: 5, name: 'Chiller', size: '1', category: 'Coolers' }),
];

const names = (filters: Partial<ComponentFilters>) => matchingComponents(components, { ...all, ...filters }).map((c) => c.name);

describe('matchingComponents', () => {
  it.each<[string, Partial<ComponentFilters>, string[]]>([
    // numeric sizes ascending, then the rest ("—") by name among themselves
    ['size', { sort: 'size' }, ['Chiller', 'Atlas', 'Zephyr', 'Arbor', 'Bracer']],
    ['price, unsold last by name', { sort: 'price' }, ['Arbor', 'Atlas', 'Zephyr', 'Bracer', 'Chiller']],
    ['manufacturer, then name', { sort: 'manufacturer' }, ['Atlas', 'Zephyr', 'Arbor', 'Chiller', 'Bracer']],
    ['an unknown sort as name', { sort: 'weight' }, ['Arbor', 'Atlas', 'Bracer', 'Chiller', 'Zephyr']],
  ])('sorts by %s', (_name, filters, expected) => {
    expect(names(filters)).toEqual(expected);
  });

  it.each<[string, Partial<ComponentFilters>, string[]]>([
    ['a search over section and category, trimmed', { search: '  SYSTEMS cool ' }, ['Bracer']],
    ['a size text', { size: '—' }, ['Arbor', 'Bracer']],
    ['a category', { category: 'Coolers' }, ['Bracer', 'Chiller']],
    ['an exact manufacturer', { manufacturer: 'Aegis' }, ['Atlas']],
    ['components with shops', { availability: 'purchase' }, ['Arbor', 'Atlas', 'Zephyr']],
    ['components without shops', { availability: 'unlisted' }, ['Bracer', 'Chiller']],
  ])('keeps %s', (_name, filters, expected) => {
    expect(names(filters)).toEqual(expected);
  });
});

describe('filter options', () => {
  it('lists sizes numerically with "—" once, and names in code-point order', () => {
    expect(componentSizeOptions(components)).toEqual(['1', '2', '10', '—']);
    expect(componentManufacturerOptions(components)).toEqual(['Aegis', 'Unknown manufacturer', 'Zeta', 'anvil']);
    expect(componentCategoryOptions(components)).toEqual(['Component', 'Coolers', 'Mining Lasers']);
  });
});
