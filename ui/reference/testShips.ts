// A Ship for tests: every field filled, the test's own values on top.
import type { Ship } from './shipsClient';

export function testShip(fields: Partial<Ship>): Ship {
  const name = fields.name ?? `Ship ${fields.id ?? 1}`;
  return {
    id: 1,
    name,
    fullName: name,
    manufacturer: 'Unknown manufacturer',
    kind: 'Ship',
    roles: [],
    isConcept: false,
    cargoCapacity: 0,
    crewMin: 0,
    crewMax: 0,
    mass: 0,
    length: 0,
    width: 0,
    height: 0,
    padType: null,
    imageUrl: null,
    fallbackImageUrl: null,
    pledgeUrl: null,
    gameVersion: 'Unknown',
    purchaseLocations: [],
    rentalLocations: [],
    ...fields,
  };
}
