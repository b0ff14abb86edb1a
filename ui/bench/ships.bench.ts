// @vitest-environment node
// The Ships view's work per keystroke and per downloaded photo. Run by hand:
// `npx vitest bench --run bench/ships --outputJson ../build/bench-ships.json` in ui/.
import { bench, describe } from 'vitest';
import { dataUrl } from '../frame/dataUrl';
import { matchingShips, type ShipFilters } from '../reference/shipFilters';
import { shipRoleFlags } from '../reference/shipsClient';
import { testShip } from '../reference/testShips';

const makers = ['Aegis Dynamics', 'Anvil Aerospace', 'Crusader Industries', 'Drake Interplanetary', 'MISC', 'Origin Jumpworks'];
const labels = shipRoleFlags.map(([, label]) => label);
const shop = (price: number) => ({ terminal: 'Astro Armada - Area18', location: 'Area18, ArcCorp, Stanton', price });

const ships = Array.from({ length: 300 }, (_, i) =>
  testShip({
    id: i + 1,
    name: `${['Cutlass', 'Freelancer', 'Vanguard', 'Constellation', 'Hornet'][i % 5]} Mk ${i}`,
    fullName: `${makers[i % makers.length]} Vessel ${i}`,
    manufacturer: makers[i % makers.length],
    roles: [labels[i % labels.length], labels[(i * 7) % labels.length]],
    cargoCapacity: (i * 37) % 700,
    crewMin: 1,
    crewMax: (i % 9) + 1,
    purchaseLocations: i % 3 ? [shop(40_000 + ((i * 7919) % 5_000_000))] : [],
  }),
);

const typed: ShipFilters = { search: 'mk 1', manufacturer: 'all', role: 'all', kind: 'all', availability: 'all', sort: 'name' };

describe('one keystroke over 300 vehicles (aim: under 16 ms)', () => {
  for (const sort of ['name', 'manufacturer', 'cargo', 'price', 'crew']) {
    bench(`search "mk 1", sort ${sort}`, () => {
      matchingShips(ships, { ...typed, sort });
    });
  }
  bench('no search, sort price, purchase only', () => {
    matchingShips(ships, { ...typed, search: '', availability: 'purchase', sort: 'price' });
  });
});

const photo = new Uint8Array(200 * 1024).map((_, i) => (i * 31) & 0xff);

describe('a 200 KB photo', () => {
  bench('Base64 data URL', () => {
    dataUrl('image/jpeg', photo);
  });
});
