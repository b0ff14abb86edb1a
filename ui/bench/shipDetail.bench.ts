// @vitest-environment node
// Building one vehicle's detail from a large wiki record. Run by hand:
// `npx vitest bench --run bench/shipDetail --outputJson ../build/bench-ship-detail.json` in ui/.
import { bench, describe } from 'vitest';
import type { OutsideRecord } from '../frame/outsideData';
import { buildShipDetail } from '../reference/shipDetailsClient';
import { testShip } from '../reference/testShips';

// A tree of `fanOut` children per port, `depth` levels deep: guns on the
// leaves, turrets and racks above them.
function portTree(depth: number, fanOut: number, path: string): OutsideRecord[] {
  return Array.from({ length: fanOut }, (_, i) => {
    const name = `${path}_${i}`;
    const leaf = depth === 1;
    const item = leaf
      ? { name: `Gun S${(i % 4) + 1}`, type: i % 3 ? 'WeaponGun' : 'Missile', size: (i % 4) + 1, vehicle_weapon: { range: 1500 + i, rpm: 600, damage: { burst: 412.5 } } }
      : { name: `Mount ${name}`, type: depth === 2 ? 'Turret' : 'WeaponMount', classification: depth === 2 ? 'Ship.Turret.Remote' : '' };
    return { name, sizes: { max: 3 }, equipped_item: item, ...(leaf ? {} : { ports: portTree(depth - 1, fanOut, name) }) };
  });
}

// Four trees of fan-out 2, six levels each: 4 · 126 = 504 ports.
const ports = [...portTree(6, 2, 'left'), ...portTree(6, 2, 'right'), ...portTree(6, 2, 'nose'), ...portTree(6, 2, 'tail')];
const count = (list: OutsideRecord[]): number => list.reduce((n, port) => n + 1 + count((port.ports as OutsideRecord[]) ?? []), 0);
const record: OutsideRecord = {
  ports,
  turrets: { remote: Array.from({ length: 40 }, (_, i) => ({ hardpoint_name: `left_${i % 2}`, weapons: [{ name: 'Gun S1' }] })) },
  components: Array.from({ length: 60 }, (_, i) => ({ name: `Part ${i}`, type: 'QuantumDrive', mounts: 2 })),
};

describe(`one detail of ${count(ports)} ports, six levels deep`, () => {
  bench('buildShipDetail', () => {
    buildShipDetail(record, testShip({ slug: 'big' }), 'big');
  });
});
