// Which vehicles the Ships view lists, in which order, and how their numbers read.
import { compareNames, type Ship } from './shipsClient';

export type ShipAvailability = 'all' | 'purchase' | 'rental' | 'flight-ready' | 'concept';
export type ShipSort = 'name' | 'manufacturer' | 'cargo' | 'price' | 'crew';

export interface ShipFilters {
  search: string;
  manufacturer: string;
  role: string;
  kind: string;
  availability: string;
  sort: string;
}

const availabilityRules: Readonly<Record<ShipAvailability, (ship: Ship) => boolean>> = {
  all: () => true,
  purchase: (ship) => ship.purchaseLocations.length > 0,
  rental: (ship) => ship.rentalLocations.length > 0,
  'flight-ready': (ship) => !ship.isConcept,
  concept: (ship) => ship.isConcept,
};

const byName = (a: Ship, b: Ship) => compareNames(a.name, b.name);
const cheapest = (ship: Ship) => ship.purchaseLocations[0]?.price ?? Number.POSITIVE_INFINITY;

const sortRules: Readonly<Record<ShipSort, (a: Ship, b: Ship) => number>> = {
  name: byName,
  manufacturer: (a, b) => compareNames(a.manufacturer, b.manufacturer) || byName(a, b),
  cargo: (a, b) => b.cargoCapacity - a.cargoCapacity || byName(a, b),
  crew: (a, b) => b.crewMax - a.crewMax || byName(a, b),
  price: (a, b) => comparePrices(cheapest(a), cheapest(b)) || byName(a, b),
};

// Cheapest first; a missing price is Infinity and goes last (Infinity -
// Infinity is NaN, hence no subtraction).
export function comparePrices(a: number, b: number): number {
  return a === b ? 0 : a < b ? -1 : 1;
}

function searchText(ship: Ship): string {
  return [ship.name, ship.fullName, ship.manufacturer, ship.roles.join(' ')].join(' ').toLowerCase();
}

// The matching vehicles in the chosen order. An unknown availability or sort
// (a stored value of an older page) reads as "all" and "name".
export function matchingShips(ships: readonly Ship[], filters: ShipFilters): Ship[] {
  const search = filters.search.trim().toLowerCase();
  const available = availabilityRules[filters.availability as ShipAvailability] ?? availabilityRules.all;
  const order = sortRules[filters.sort as ShipSort] ?? sortRules.name;
  return ships
    .filter(
      (ship) =>
        (!search || searchText(ship).includes(search)) &&
        (filters.manufacturer === 'all' || ship.manufacturer === filters.manufacturer) &&
        (filters.role === 'all' || ship.roles.includes(filters.role)) &&
        (filters.kind === 'all' || ship.kind === filters.kind) &&
        available(ship),
    )
    .sort(order);
}

// Distinct texts in plain code-point order (not the locale's).
export function codePointSorted(texts: Iterable<string>): string[] {
  return [...new Set(texts)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function manufacturerOptions(ships: readonly Ship[]): string[] {
  return codePointSorted(ships.map((ship) => ship.manufacturer));
}

export function roleOptions(ships: readonly Ship[]): string[] {
  return codePointSorted(ships.flatMap((ship) => ship.roles));
}

let numberFormat: Intl.NumberFormat | undefined;
let priceFormat: Intl.NumberFormat | undefined;

const orZero = (value: number) => (Number.isFinite(value) ? value : 0);

// A number in the user's locale, at most 2 fraction digits; missing reads 0.
export function formatShipNumber(value: number): string {
  numberFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 2 });
  return numberFormat.format(orZero(value));
}

// A price in the user's locale, no fraction digits.
export function formatShipPrice(value: number): string {
  priceFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 });
  return priceFormat.format(orZero(value));
}

// "Unknown" without a maximum, "2-4" for a range, else the one number.
export function crewText(crewMin: number, crewMax: number): string {
  if (!crewMax) return 'Unknown';
  if (crewMin && crewMin !== crewMax) return `${formatShipNumber(crewMin)}-${formatShipNumber(crewMax)}`;
  return formatShipNumber(crewMax);
}

// The card's price line: the cheapest purchase, else the cheapest rental.
export function priceText(ship: Ship): string {
  const purchase = ship.purchaseLocations[0];
  if (purchase) return `From ${formatShipPrice(purchase.price)} aUEC`;
  const rental = ship.rentalLocations[0];
  if (rental) return `Rent from ${formatShipPrice(rental.price)} aUEC`;
  return 'Not sold in game';
}

const specFormats = new Map<boolean, Intl.NumberFormat>();

// A figure of the detail dialog: "Not listed" for 0 or none, else the number
// in the user's locale (whole: no fraction digits, else at most 2) and its unit.
export function specValue(value: number | null | undefined, unit = '', whole = false): string {
  if (typeof value !== 'number' || !Number.isFinite(value) || value === 0) return 'Not listed';
  let format = specFormats.get(whole);
  if (!format) {
    format = new Intl.NumberFormat(undefined, { maximumFractionDigits: whole ? 0 : 2 });
    specFormats.set(whole, format);
  }
  return unit ? `${format.format(value)} ${unit}` : format.format(value);
}
