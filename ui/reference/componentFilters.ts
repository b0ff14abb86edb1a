// Which components the Components view lists, in which order, and the options
// of its filter panel.
import type { ShipComponent } from './componentsClient';
import { codePointSorted, comparePrices } from './shipFilters';
import { compareNames } from './shipsClient';

export type ComponentAvailability = 'all' | 'purchase' | 'unlisted';
export type ComponentSort = 'name' | 'manufacturer' | 'size' | 'price';

export interface ComponentFilters {
  search: string;
  manufacturer: string;
  category: string;
  size: string;
  availability: string;
  sort: string;
}

const availabilityRules: Readonly<Record<ComponentAvailability, (component: ShipComponent) => boolean>> = {
  all: () => true,
  purchase: (component) => component.purchaseLocations.length > 0,
  unlisted: (component) => component.purchaseLocations.length === 0,
};

// A size text that reads wholly as a number, else NaN ("—", "Capital").
function sizeNumber(size: string): number {
  return size.trim() === '' ? Number.NaN : Number(size);
}

// Numeric sizes ascending, then the other texts in locale order.
function compareSizes(a: string, b: string): number {
  const [na, nb] = [sizeNumber(a), sizeNumber(b)];
  const [hasA, hasB] = [!Number.isNaN(na), !Number.isNaN(nb)];
  if (hasA && hasB) return na - nb;
  if (hasA !== hasB) return hasA ? -1 : 1;
  return 0;
}

const byName = (a: ShipComponent, b: ShipComponent) => compareNames(a.name, b.name);
const cheapest = (component: ShipComponent) => component.purchaseLocations[0]?.price ?? Number.POSITIVE_INFINITY;

const sortRules: Readonly<Record<ComponentSort, (a: ShipComponent, b: ShipComponent) => number>> = {
  name: byName,
  manufacturer: (a, b) => compareNames(a.manufacturer, b.manufacturer) || byName(a, b),
  // Numeric sizes first, ascending; the rest (such as "—") by name.
  size: (a, b) => compareSizes(a.size, b.size) || byName(a, b),
  // Components not sold in game last.
  price: (a, b) => comparePrices(cheapest(a), cheapest(b)) || byName(a, b),
};

function searchText(component: ShipComponent): string {
  return [component.name, component.manufacturer, component.section, component.category].join(' ').toLowerCase();
}

// The matching components in the chosen order. An unknown availability or
// sort (a stored value of an older page) reads as "all" and "name".
export function matchingComponents(components: readonly ShipComponent[], filters: ComponentFilters): ShipComponent[] {
  const search = filters.search.trim().toLowerCase();
  const available = availabilityRules[filters.availability as ComponentAvailability] ?? availabilityRules.all;
  const order = sortRules[filters.sort as ComponentSort] ?? sortRules.name;
  return components
    .filter(
      (component) =>
        (!search || searchText(component).includes(search)) &&
        (filters.manufacturer === 'all' || component.manufacturer === filters.manufacturer) &&
        (filters.category === 'all' || component.category === filters.category) &&
        (filters.size === 'all' || component.size === filters.size) &&
        available(component),
    )
    .sort(order);
}

export function componentManufacturerOptions(components: readonly ShipComponent[]): string[] {
  return codePointSorted(components.map((component) => component.manufacturer));
}

export function componentCategoryOptions(components: readonly ShipComponent[]): string[] {
  return codePointSorted(components.map((component) => component.category));
}

// Distinct sizes: numbers ascending ("1" before "10"), then the rest in locale order.
export function componentSizeOptions(components: readonly ShipComponent[]): string[] {
  return [...new Set(components.map((component) => component.size))].sort(
    (a, b) => compareSizes(a, b) || compareNames(a, b),
  );
}
