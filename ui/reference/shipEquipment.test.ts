import { describe, expect, it } from 'vitest';
import type { OutsideRecord } from '../frame/outsideData';
import { readApiFixture } from '../test/fixtureFetch';
import { componentRows, spacedForm, thrusterRows, turretClass, turretRows, walkHardpoints } from './shipEquipment';

const auroraFixture = 'sc-wiki/vehicles/bd8a6e3a-0f5a-4a46-9b63-2b1b4f0a2d11@include=ports,components.json';
const aurora = async () => (JSON.parse(await readApiFixture(auroraFixture)) as { data: OutsideRecord }).data;

const gun = (name: string, extra: OutsideRecord = {}) => ({ name, type: 'WeaponGun', ...extra });
const summary = (rows: { name: string; control: string | null; size: number | null; quantity: number }[]) =>
  rows.map((row) => `${row.quantity} x ${row.name} S${row.size ?? '-'} (${row.control})`);

describe('hardpoint walk', () => {
  it('finds the guns and missiles of a wiki vehicle, merged and ordered', async () => {
    const { weapons, missiles } = walkHardpoints(await aurora());
    expect(summary(weapons)).toEqual([
      '2 x CF-227 Badger Repeater S2 (Pilot controlled)',
      // the gun sits on a child of the turret's hardpoint; its size is the port's
      '1 x M4A Cannon S3 (Manned turret)',
    ]);
    expect(weapons[0]).toMatchObject({ type: 'Weapon', manufacturer: 'Klaus & Werner' });
    expect(weapons[0].details).toEqual([
      { label: 'Type', value: 'Laser Repeater' },
      { label: 'Range', value: '1,500 m' },
      { label: 'Rate of fire', value: '800 RPM' },
      { label: 'Damage / shot', value: '18.75' },
      { label: 'Burst DPS', value: '1,234.57' },
      { label: 'Sustained DPS', value: '310' },
    ]);
    expect(weapons[1].details).toEqual([{ label: 'Type', value: 'Laser Cannon' }]);
    expect(missiles.map((row) => [row.type, row.name, row.quantity, row.control, row.details])).toEqual([
      ['Missile', 'Ignite II Missile', 2, 'Pilot controlled', [{ label: 'Type', value: 'Infrared' }]],
      ['Missile rack', 'MSD-221 Missile Rack', 1, 'Pilot controlled', [{ label: 'Type', value: 'MissileRack' }]],
    ]);
  });

  it.each([
    {
      case: 'a remote hardpoint label reaches a grandchild through an unlabelled port',
      record: {
        turrets: { remote: [{ hardpoint_name: 'hp_remote', is_pilot_slaveable: 1 }] },
        ports: [{ name: 'hp_remote', ports: [{ name: 'arm', ports: [{ name: 'gun', equipped_item: gun('Attrition-3') }] }] }],
      },
      rows: ['1 x Attrition-3 S- (Remote turret (pilot slaveable))'],
    },
    {
      case: 'a hardpoint label wins over the item class; a later group replaces an earlier label',
      record: {
        turrets: { manned: [{ hardpoint_name: 'hp' }], pdc: [{ hardpoint_name: 'hp' }] },
        ports: [{ name: 'hp', equipped_item: { type: 'Turret', name: 'Remote Turret' }, ports: [{ equipped_item: gun('Mantis') }] }],
      },
      rows: ['1 x Mantis S- (Point-defense turret)'],
    },
    {
      case: 'a turret item labels its children; a gun beside it is pilot controlled',
      record: {
        ports: [
          { name: 'a', equipped_item: { classification: 'Ship.Turret.Remote' }, ports: [{ equipped_item: gun('Omnisky', { size: 3 }) }] },
          { name: 'b', sizes: { max: 4 }, equipped_item: gun('Omnisky') },
        ],
      },
      rows: ['1 x Omnisky S3 (Remote turret)', '1 x Omnisky S4 (Pilot controlled)'],
    },
    {
      case: 'rows merge only when type, name, size and control agree; ties go by name',
      record: {
        ports: [
          { equipped_item: gun('Bravo', { size: 1 }) },
          { equipped_item: gun('Alpha', { size: 1 }) },
          { equipped_item: gun('Bravo', { size: 1 }) },
          { equipped_item: gun('Alpha', { size: 2 }) },
          { equipped_item: { name: 'Alpha', type: 'Missile', size: 1 } },
          { equipped_item: { name: '', type: 'WeaponGun' } },
          { equipped_item: { name: 'Mount', type: 'WeaponMount' }, ports: 'not a list' },
        ],
      },
      rows: ['2 x Bravo S1 (Pilot controlled)', '1 x Alpha S1 (Pilot controlled)', '1 x Alpha S2 (Pilot controlled)'],
    },
  ])('$case', ({ record, rows }) => {
    expect(summary(walkHardpoints(record as OutsideRecord).weapons)).toEqual(rows);
  });

  it('walks a tree deeper than the call stack allows', () => {
    let port: OutsideRecord = { equipped_item: gun('Deep') };
    for (let level = 0; level < 20_000; level += 1) port = { ports: [port] };
    expect(summary(walkHardpoints({ ports: [port] }).weapons)).toEqual(['1 x Deep S- (Pilot controlled)']);
  });
});

describe('turret class', () => {
  it.each([
    [{ type: 'Turret', name: 'Point defence turret' }, 'Point-defense turret'],
    [{ type: 'Turret', class_name: 'AEGS_Point_Defense' }, 'Point-defense turret'],
    [{ classification: 'Ship.Turret.PDC' }, 'Point-defense turret'],
    [{ type: 'Turret', name: 'pdcx mount' }, null],
    [{ type: 'Turret', class_name: 'Turret_Unmanned' }, null],
    [{ type: 'Turret', name: 'Unmanned remote turret' }, 'Remote turret'],
    [{ type: 'Turret', class_name: 'MannedTurret' }, 'Manned turret'],
    [{ classification: 'ship.TURRET.remote' }, 'Remote turret'],
    [{ type: 'WeaponGun', name: 'PDC remote cannon' }, null],
    [undefined, null],
  ])('%o → %s', (item, label) => {
    expect(turretClass(item)).toBe(label);
  });
});

describe('components, turrets and thrusters', () => {
  it.each([
    ['power_plant', 'Power Plant'],
    ['QuantumDrive', 'Quantum Drive'],
    ['quantum_drive_Small', 'Quantum Drive Small'],
    ['pdc', 'Pdc'],
    ['', ''],
  ])('spaced form of "%s" is "%s"', (text, spaced) => {
    expect(spacedForm(text)).toBe(spaced);
  });

  it('reads the installed components: type, size and quantity', async () => {
    const rows = componentRows((await aurora()).components);
    expect(rows.map((row) => [row.name, row.type, row.size, row.quantity, row.manufacturer])).toEqual([
      ['JS-300', 'Power Plant', 1, 1, 'Amon & Reese Co.'],
      ['Bracer', 'Cooler Unit', 1, 2, 'Juno Starwerk'],
      ['Atlas', 'Quantum Drive', 1, 1, 'RSI'],
      ['Main Fuel Tank', 'Fuel Tank', 1, 3, null],
      ['Palisade', 'Shield', 1, 1, null],
      ['Turret Mount', 'Turret Base', 3, 1, null],
    ]);
    expect(
      componentRows([
        { mounts: 2, quantity: 3, size: 'S2' },
        { mounts: '0', quantity: 0, size: 0 },
        { mounts: -2, size: '' },
      ]).map((row) => [row.name, row.type, row.size, row.quantity]),
    ).toEqual([
      ['Unspecified component', 'Component', null, 6],
      ['Unspecified component', 'Component', 0, 1],
      ['Unspecified component', 'Component', null, 1],
    ]);
  });

  it('reads the turret groups in order and the thruster groups', async () => {
    const record = await aurora();
    expect(turretRows(record.turrets)).toEqual([
      {
        name: 'Manned turret',
        control: 'Manned',
        size: 3,
        mountCount: 2,
        weaponSizes: [3, 3],
        weapons: ['M4A Cannon'],
        dps: 640.5,
        sustainedDps: 420,
        pilotSlaveable: false,
      },
      {
        name: 'PDC Array',
        control: 'Point defense',
        size: null,
        mountCount: 0,
        weaponSizes: [1],
        weapons: [],
        dps: 0,
        sustainedDps: 0,
        pilotSlaveable: true,
      },
    ]);
    expect(turretRows({ pdc: [{}], remote: [{ display_name: 'port_remote' }] }).map((t) => [t.name, t.control])).toEqual([
      ['Remote turret', 'Remote'],
      ['Pdc turret', 'Point defense'],
    ]);
    expect(turretRows([{ manned: [] }])).toEqual([]);
    expect(thrusterRows(record.propulsion)).toEqual([
      { type: 'Main', count: 2, capacityMn: 1.25, accelerationG: 6.5 },
      { type: 'Maneuver', count: 8, capacityMn: 0.15, accelerationG: 3.1 },
    ]);
    expect(thrusterRows({ thrusters: [{}] })).toEqual([{ type: 'Thruster', count: 0, capacityMn: 0, accelerationG: 0 }]);
  });
});
