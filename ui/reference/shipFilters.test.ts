import { describe, expect, it } from 'vitest';
import { crewText, manufacturerOptions, matchingShips, priceText, roleOptions, type ShipFilters } from './shipFilters';
import type { Ship } from './shipsClient';
import { testShip } from './testShips';

const shop = (price: number) => ({ terminal: 'T', location: 'L', price });

// Names chosen so locale order ("alpha" before "Beta") differs from code-point order.
const ships: Ship[] = [
  testShip({ id: 1, name: 'alpha', manufacturer: 'Drake', roles: ['Cargo'], cargoCapacity: 46, crewMax: 4, purchaseLocations: [shop(900)] }),
  testShip({ id: 2, name: 'Beta', fullName: 'Anvil Beta Explorer', manufacturer: 'Anvil', roles: ['Exploration', 'Cargo'], cargoCapacity: 46, crewMax: 2 }),
  testShip({ id: 3, name: 'Cyclone', manufacturer: 'Tumbril', kind: 'Ground Vehicle', crewMax: 1, rentalLocations: [shop(50)] }),
  testShip({ id: 4, name: 'Delta', manufacturer: 'aegis', isConcept: true, crewMax: 4, purchaseLocations: [shop(300)] }),
  testShip({ id: 5, name: 'Echo', manufacturer: 'Drake', cargoCapacity: 100 }),
];

const all: ShipFilters = { search: '', manufacturer: 'all', role: 'all', kind: 'all', availability: 'all', sort: 'name' };
const names = (filters: Partial<ShipFilters>) => matchingShips(ships, { ...all, ...filters }).map((s) => s.name);

describe('matching ships', () => {
  it.each<[string, Partial<ShipFilters>, string[]]>([
    ['all, by name in the locale', {}, ['alpha', 'Beta', 'Cyclone', 'Delta', 'Echo']],
    ['a search, trimmed and in any case, over the full name', { search: '  EXPLORER ' }, ['Beta']],
    ['a search over the roles', { search: 'cargo' }, ['alpha', 'Beta']],
    ['a search over the manufacturer', { search: 'tumbril' }, ['Cyclone']],
    ['a manufacturer, exactly', { manufacturer: 'Anvil' }, ['Beta']],
    ['a role', { role: 'Cargo' }, ['alpha', 'Beta']],
    ['a type', { kind: 'Ground Vehicle' }, ['Cyclone']],
    ['bought in game: the rental-only vehicle hidden', { availability: 'purchase' }, ['alpha', 'Delta']],
    ['rented in game', { availability: 'rental' }, ['Cyclone']],
    ['concepts', { availability: 'concept' }, ['Delta']],
    ['flight ready', { availability: 'flight-ready' }, ['alpha', 'Beta', 'Cyclone', 'Echo']],
    ['filters together', { role: 'Cargo', manufacturer: 'Drake' }, ['alpha']],
    ['by lowest price, unsold last by name', { sort: 'price' }, ['Delta', 'alpha', 'Beta', 'Cyclone', 'Echo']],
    ['by cargo, then name', { sort: 'cargo' }, ['Echo', 'alpha', 'Beta', 'Cyclone', 'Delta']],
    ['by crew, then name', { sort: 'crew' }, ['alpha', 'Delta', 'Beta', 'Cyclone', 'Echo']],
    ['by manufacturer in the locale, then name', { sort: 'manufacturer' }, ['Delta', 'Beta', 'alpha', 'Echo', 'Cyclone']],
    ['an unknown stored sort and availability as name and all', { sort: 'speed', availability: 'soon' }, ['alpha', 'Beta', 'Cyclone', 'Delta', 'Echo']],
  ])('%s', (_name, filters, expected) => {
    expect(names(filters)).toEqual(expected);
  });

  it('offers manufacturers and roles once each, in code-point order', () => {
    expect(manufacturerOptions(ships)).toEqual(['Anvil', 'Drake', 'Tumbril', 'aegis']);
    expect(roleOptions(ships)).toEqual(['Cargo', 'Exploration']);
  });
});

describe('ship texts', () => {
  it.each<[number, number, string]>([
    [1, 1, '1'],
    [2, 4, '2-4'],
    [0, 3, '3'],
    [4, 0, 'Unknown'],
    [0, 0, 'Unknown'],
  ])('crew %i to %i reads "%s"', (min, max, text) => {
    expect(crewText(min, max)).toBe(text);
  });

  it('prices the cheapest purchase, else the cheapest rental', () => {
    expect(priceText(testShip({ purchaseLocations: [shop(45000)], rentalLocations: [shop(10)] }))).toBe('From 45,000 aUEC');
    expect(priceText(testShip({ rentalLocations: [shop(12500.6)] }))).toBe('Rent from 12,501 aUEC');
    expect(priceText(testShip({}))).toBe('Not sold in game');
  });
});
