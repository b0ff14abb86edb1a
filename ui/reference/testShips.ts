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

// The Aurora MR of the fixtures: the UEX vehicle the wiki fixture describes.
export const auroraUuid = 'bd8a6e3a-0f5a-4a46-9b63-2b1b4f0a2d11';

export function testAurora(fields: Partial<Ship> = {}): Ship {
  return testShip({
    id: 5,
    uuid: auroraUuid,
    slug: 'aurora-mr',
    name: 'Aurora MR',
    manufacturer: 'Roberts Space Industries',
    roles: ['Starter', 'Cargo'],
    cargoCapacity: 3,
    crewMin: 1,
    crewMax: 1,
    mass: 25100,
    length: 18,
    width: 10.2,
    height: 4,
    padType: 'XS',
    pledgeUrl: 'https://robertsspaceindustries.com/pledge/ships/aurora/Aurora-MR',
    gameVersion: '4.2',
    ...fields,
  });
}
