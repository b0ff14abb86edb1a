// The equipment rows of a wiki vehicle record: guns and missiles found by
// walking its hardpoint tree, its installed components, turrets and thruster
// groups. Pure functions over the record as the wiki sends it.
import { isRecord, isSet, readNumber, readText, type OutsideRecord } from '../frame/outsideData';
import { compareNames } from './shipsClient';

export interface EquipmentDetail {
  label: string;
  value: string;
}

export interface ShipEquipment {
  name: string;
  type: string;
  control: string | null;
  size: number | null;
  // At least 1.
  quantity: number;
  manufacturer: string | null;
  details: EquipmentDetail[];
}

export interface ShipTurret {
  name: string;
  control: string;
  size: number | null;
  mountCount: number;
  // As the wiki sends them.
  weaponSizes: unknown[];
  // Distinct, in first-seen order.
  weapons: string[];
  dps: number;
  sustainedDps: number;
  pilotSlaveable: boolean;
}

export interface ShipThruster {
  type: string;
  count: number;
  capacityMn: number;
  accelerationG: number;
}

const turretGroups = ['manned', 'remote', 'pdc'] as const;

const records = (value: unknown): OutsideRecord[] => (Array.isArray(value) ? value.filter(isRecord) : []);
const member = (value: unknown, key: string): unknown => (isRecord(value) ? value[key] : undefined);

// "power_plant" → "Power Plant", "QuantumDrive" → "Quantum Drive".
export function spacedForm(text: string): string {
  return text
    .replace(/_/g, ' ')
    .replace(/(\p{Ll})(\p{Lu})/gu, '$1 $2')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/(^|\s)(\S)/g, (_, gap: string, first: string) => gap + first.toUpperCase());
}

// A size that is a number, or a text reading wholly as one; else none.
function readSize(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const size = Number(value);
    return Number.isFinite(size) ? size : null;
  }
  return null;
}

// The turret label of each hardpoint named in the record's `turrets` groups;
// a later entry for the same hardpoint replaces an earlier one.
export function hardpointLabels(turrets: unknown): Map<string, string> {
  const labels = new Map<string, string>();
  for (const group of turretGroups) {
    for (const entry of records(member(turrets, group))) {
      const hardpoint = readText(entry.hardpoint_name);
      if (!hardpoint) continue;
      if (group === 'manned') labels.set(hardpoint, 'Manned turret');
      else if (group === 'remote')
        labels.set(hardpoint, isSet(entry.is_pilot_slaveable) ? 'Remote turret (pilot slaveable)' : 'Remote turret');
      else labels.set(hardpoint, 'Point-defense turret');
    }
  }
  return labels;
}

const pointDefence = /point[ _-]?defen[cs]e|\bpdc\b/i;
// "unmanned" names a turret nobody sits in, so it never reads as manned.
const manned = /(?<!un)manned/i;

// The kind of turret an equipped item is, or null when it is no turret.
export function turretClass(item: unknown): string | null {
  if (!isRecord(item)) return null;
  const classification = readText(item.classification);
  if (readText(item.type) !== 'Turret' && !classification.toLowerCase().includes('turret')) return null;
  const text = [readText(item.name), readText(item.class_name), classification].join(' ');
  if (pointDefence.test(text)) return 'Point-defense turret';
  if (manned.test(text)) return 'Manned turret';
  if (/remote/i.test(text)) return 'Remote turret';
  return null;
}

let detailFormat: Intl.NumberFormat | undefined;

// Weapon figures read the same everywhere: en-US grouping, at most 2 fraction digits.
export function formatWeaponFigure(value: number): string {
  detailFormat ??= new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });
  return detailFormat.format(value);
}

function itemSize(item: OutsideRecord, port: OutsideRecord): number | null {
  return readNumber(item.size) || readNumber(member(port.sizes, 'max')) || null;
}

function weaponDetails(item: OutsideRecord): EquipmentDetail[] {
  const weapon = member(item, 'vehicle_weapon');
  const damage = member(weapon, 'damage');
  const details: EquipmentDetail[] = [];
  const kind = readText(member(weapon, 'type')) || readText(item.sub_type_label) || readText(item.sub_type);
  if (kind) details.push({ label: 'Type', value: kind });
  const figures: [label: string, value: unknown, unit: string][] = [
    ['Range', member(weapon, 'range'), ' m'],
    ['Rate of fire', member(weapon, 'rpm'), ' RPM'],
    ['Capacity', member(weapon, 'capacity'), ''],
    ['Damage / shot', member(weapon, 'damage_per_shot'), ''],
    ['Burst DPS', member(damage, 'burst'), ''],
    ['Sustained DPS', member(damage, 'sustained_60s'), ''],
  ];
  for (const [label, value, unit] of figures) {
    const figure = readNumber(value);
    if (figure !== 0) details.push({ label, value: formatWeaponFigure(figure) + unit });
  }
  return details;
}

function weaponRow(item: OutsideRecord, port: OutsideRecord, control: string): ShipEquipment {
  return {
    name: readText(item.name, 'Unknown weapon'),
    type: 'Weapon',
    control,
    size: itemSize(item, port),
    quantity: 1,
    manufacturer: readText(member(item.manufacturer, 'name'), null),
    details: weaponDetails(item),
  };
}

function missileRow(item: OutsideRecord, port: OutsideRecord, control: string): ShipEquipment {
  const kind = readText(item.sub_type_label) || readText(item.sub_type);
  return {
    name: readText(item.name, 'Unknown missile equipment'),
    type: readText(item.type) === 'Missile' ? 'Missile' : 'Missile rack',
    control,
    size: itemSize(item, port),
    quantity: 1,
    manufacturer: readText(member(item.manufacturer, 'name'), null),
    details: kind ? [{ label: 'Type', value: kind }] : [],
  };
}

// Rows that agree in type, name, size and control become the first of them
// with the quantities added; most numerous first, then by name.
export function mergeEquipment(rows: readonly ShipEquipment[]): ShipEquipment[] {
  const merged = new Map<string, ShipEquipment>();
  for (const row of rows) {
    const key = JSON.stringify([row.type, row.name, row.size, row.control]);
    const first = merged.get(key);
    if (first) first.quantity += row.quantity;
    else merged.set(key, { ...row });
  }
  return [...merged.values()].sort((a, b) => b.quantity - a.quantity || compareNames(a.name, b.name));
}

// The guns and missiles on the record's hardpoint tree, depth first in the
// record's order. A port's control is its hardpoint's turret label, else its
// item's turret class, else its parent's; a row with none is pilot controlled.
export function walkHardpoints(record: OutsideRecord): { weapons: ShipEquipment[]; missiles: ShipEquipment[] } {
  const labels = hardpointLabels(record.turrets);
  const rows: ShipEquipment[] = [];
  // An explicit stack: a record nested however deep never runs out of call stack.
  const stack: { port: OutsideRecord; inherited: string | null }[] = records(record.ports)
    .reverse()
    .map((port) => ({ port, inherited: null }));
  while (stack.length > 0) {
    const { port, inherited } = stack.pop()!;
    const item = isRecord(port.equipped_item) ? port.equipped_item : null;
    const control = labels.get(readText(port.name)) ?? turretClass(item) ?? inherited;
    if (item && readText(item.name)) {
      const type = readText(item.type);
      if (type === 'WeaponGun') rows.push(weaponRow(item, port, control ?? 'Pilot controlled'));
      else if (type === 'Missile' || type === 'MissileLauncher') rows.push(missileRow(item, port, control ?? 'Pilot controlled'));
    }
    const children = records(port.ports);
    for (let i = children.length - 1; i >= 0; i -= 1) stack.push({ port: children[i], inherited: control });
  }
  const merged = mergeEquipment(rows);
  return {
    weapons: merged.filter((row) => row.type === 'Weapon'),
    missiles: merged.filter((row) => row.type !== 'Weapon'),
  };
}

// One row per installed component; a missing or 0 `mounts` counts one mount.
export function componentRows(components: unknown): ShipEquipment[] {
  return records(components).map((entry) => {
    const mounts = readNumber(entry.mounts) || 1;
    return {
      name: readText(entry.name, 'Unspecified component'),
      type: spacedForm(readText(entry.type)) || spacedForm(readText(entry.component_class)) || 'Component',
      control: null,
      size: readSize(entry.size),
      quantity: Math.max(1, mounts * Math.max(1, readNumber(entry.quantity))),
      manufacturer: readText(entry.manufacturer, null),
      details: [],
    };
  });
}

// One row per entry of the manned, remote and point-defense groups, in that order.
export function turretRows(turrets: unknown): ShipTurret[] {
  return turretGroups.flatMap((group) =>
    records(member(turrets, group)).map((entry) => {
      const displayName = readText(entry.display_name);
      const weapons = records(entry.weapons)
        .map((weapon) => readText(weapon.name))
        .filter(Boolean);
      return {
        name: displayName && !displayName.startsWith('port_') ? displayName : `${spacedForm(group)} turret`,
        control: group === 'pdc' ? 'Point defense' : spacedForm(group),
        size: readSize(entry.size),
        mountCount: readNumber(entry.mount_count),
        weaponSizes: Array.isArray(entry.weapon_sizes) ? entry.weapon_sizes : [],
        weapons: [...new Set(weapons)],
        dps: readNumber(entry.dps_total),
        sustainedDps: readNumber(entry.sustained_dps_total),
        pilotSlaveable: isSet(entry.is_pilot_slaveable),
      };
    }),
  );
}

export function thrusterRows(propulsion: unknown): ShipThruster[] {
  return records(member(propulsion, 'thrusters')).map((entry) => ({
    type: readText(entry.type, 'Thruster'),
    count: readNumber(entry.count),
    capacityMn: readNumber(entry.capacity),
    accelerationG: readNumber(entry.g),
  }));
}
