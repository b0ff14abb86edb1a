// One vehicle's detailed specifications from the community wiki API, kept for
// the ten most recently fetched vehicles for seven days.
import { isRecord, readNumber, readText, readWikiRecord, type OutsideRecord } from '../frame/outsideData';
import { safeOutsideUrl, serviceOrigin, serviceUrl } from '../frame/services';
import { readStoredJson, storeJson } from '../frame/webStorage';
import {
  componentRows,
  thrusterRows,
  turretRows,
  walkHardpoints,
  type ShipEquipment,
  type ShipThruster,
  type ShipTurret,
} from './shipEquipment';
import { fetchShipSource, type Ship } from './shipsClient';

export type { EquipmentDetail, ShipEquipment, ShipThruster, ShipTurret } from './shipEquipment';

export interface ShipDetail {
  description: string;
  career: string;
  role: string;
  cargoCapacity: number;
  // SCU.
  inventoryCapacity: number;
  crewMin: number;
  crewMax: number;
  mass: number;
  length: number;
  width: number;
  height: number;
  scmSpeed: number;
  maxSpeed: number;
  boostForwardSpeed: number;
  boostBackwardSpeed: number;
  pitchRate: number;
  yawRate: number;
  rollRate: number;
  health: number;
  armorHealth: number;
  shieldHp: number;
  shieldRegeneration: number;
  shieldFaceType: string | null;
  quantumSpeed: number;
  quantumSpoolTime: number;
  quantumRange: number;
  quantumFuelCapacity: number;
  fuelCapacity: number;
  fuelIntakeRate: number;
  // As the wiki sends it: a number or a text such as "T2".
  medicalTier: number | string | null;
  bedCount: number;
  cargoGridCount: number;
  maxCargoBoxSize: number;
  pilotDps: number;
  turretDps: number;
  missileCount: number;
  countermeasureCount: number;
  infraredSignature: number;
  electromagneticSignature: number;
  powerSegments: number;
  coolingSegments: number;
  weapons: ShipEquipment[];
  missiles: ShipEquipment[];
  components: ShipEquipment[];
  turrets: ShipTurret[];
  thrusters: ShipThruster[];
  pledgeUrl: string | null;
  wikiUrl: string;
  version: string;
}

export const shipDetailsKey = 'keldra:ship-details:v4';
export const shipDetailLifetimeMs = 604_800_000;
export const shipDetailsKept = 10;

export const noDetailKeyText = 'Detailed specifications are not available for this vehicle.';

interface CachedDetail {
  savedAt: string;
  detail: ShipDetail;
}

// A member of a nested wiki object (`speed.scm`), undefined when absent.
function nested(record: OutsideRecord, key: string, inner: string): unknown {
  const value = record[key];
  return isRecord(value) ? value[inner] : undefined;
}

function englishText(value: unknown): string {
  return isRecord(value) ? readText(value.en_EN) : readText(value);
}

function cleanDescription(record: OutsideRecord): string {
  const text = englishText(record.description) || englishText(record.game_description);
  return text.replace(/\*/g, '').replace(/\s+/g, ' ').trim();
}

// The key the wiki knows a vehicle by: its uuid, else its slug.
export function shipDetailKey(ship: Pick<Ship, 'uuid' | 'slug'>): string | null {
  return readText(ship.uuid) || readText(ship.slug) || null;
}

// The wiki's page of a vehicle, on the API host outside its base path.
function wikiPage(record: OutsideRecord, ship: Ship, key: string): string {
  const slug = readText(record.slug) || readText(ship.slug) || key;
  return `${serviceOrigin('wikiApi')}/vehicles/${encodeURIComponent(slug)}`;
}

// Missing, empty or 0 has none; anything but a finite number or a text is none.
function medicalTierOf(value: unknown): number | string | null {
  if (typeof value === 'number') return Number.isFinite(value) && value !== 0 ? value : null;
  return typeof value === 'string' && value.trim() ? value : null;
}

// The detail of a wiki vehicle record; a wiki figure that is missing, empty
// or 0 falls back to the `Ship`'s where it has one.
export function buildShipDetail(record: OutsideRecord, ship: Ship, key: string): ShipDetail {
  const figure = (value: unknown, fallback = 0) => readNumber(value) || fallback;
  const at = (outer: string, inner: string, fallback = 0) => figure(nested(record, outer, inner), fallback);
  const { weapons, missiles } = walkHardpoints(record);
  return {
    description: cleanDescription(record),
    career: readText(record.career, 'Unknown'),
    role: readText(record.role) || ship.roles.join(', ') || 'General',
    cargoCapacity: figure(record.cargo_capacity, ship.cargoCapacity),
    inventoryCapacity: readNumber(record.vehicle_inventory) / 1_000_000,
    crewMin: at('crew', 'min', ship.crewMin),
    crewMax: at('crew', 'max', ship.crewMax),
    mass: figure(record.mass_total, ship.mass),
    length: at('dimension', 'length', ship.length),
    width: at('dimension', 'width', ship.width),
    height: at('dimension', 'height', ship.height),
    scmSpeed: at('speed', 'scm'),
    maxSpeed: at('speed', 'max'),
    boostForwardSpeed: at('speed', 'boost_forward'),
    boostBackwardSpeed: at('speed', 'boost_backward'),
    pitchRate: at('agility', 'pitch'),
    yawRate: at('agility', 'yaw'),
    rollRate: at('agility', 'roll'),
    health: figure(record.health),
    armorHealth: at('armor', 'health'),
    shieldHp: at('shield', 'hp') || figure(record.shield_hp),
    shieldRegeneration: at('shield', 'regeneration'),
    shieldFaceType: readText(nested(record, 'shield', 'face_type'), null),
    quantumSpeed: at('quantum', 'quantum_speed'),
    quantumSpoolTime: at('quantum', 'quantum_spool_time'),
    quantumRange: at('quantum', 'quantum_range'),
    quantumFuelCapacity: at('quantum', 'quantum_fuel_capacity'),
    fuelCapacity: at('fuel', 'capacity'),
    fuelIntakeRate: at('fuel', 'intake_rate'),
    medicalTier: medicalTierOf(record.max_medical_tier),
    bedCount: at('seating', 'beds'),
    cargoGridCount: Array.isArray(record.cargo_grids) ? record.cargo_grids.length : 0,
    maxCargoBoxSize: at('cargo_limits', 'max_scu_box'),
    pilotDps: at('weaponry', 'pilot_dps'),
    turretDps: at('weaponry', 'turret_dps'),
    missileCount: at('weapon_snapshot', 'missile_count'),
    countermeasureCount: at('weapon_snapshot', 'countermeasures_count'),
    infraredSignature: at('signature', 'ir_shields'),
    electromagneticSignature: at('signature', 'em_shields'),
    powerSegments: at('power', 'generation_segments'),
    coolingSegments: at('cooling', 'generation_segments'),
    weapons,
    missiles,
    components: componentRows(record.components),
    turrets: turretRows(record.turrets),
    thrusters: thrusterRows(record.propulsion),
    pledgeUrl: safeOutsideUrl(record.pledge_url) ?? ship.pledgeUrl,
    wikiUrl: wikiPage(record, ship, key),
    version: readText(record.version) || ship.gameVersion,
  };
}

const detailLists = ['weapons', 'missiles', 'components', 'turrets', 'thrusters'] as const;

function readCache(): Record<string, unknown> {
  const stored = readStoredJson(shipDetailsKey);
  return isRecord(stored) ? stored : {};
}

const savedTime = (entry: unknown): number => {
  const time = isRecord(entry) && typeof entry.savedAt === 'string' ? Date.parse(entry.savedAt) : Number.NaN;
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
};

// The stored detail of a key saved no more than seven days ago, else null.
export function cachedShipDetail(key: string, now = Date.now()): ShipDetail | null {
  const entry = readCache()[key];
  if (!isRecord(entry) || !isRecord(entry.detail)) return null;
  if (now - savedTime(entry) > shipDetailLifetimeMs) return null;
  const detail = entry.detail;
  if (!detailLists.every((list) => Array.isArray(detail[list]))) return null;
  return detail as unknown as ShipDetail;
}

// Stores a detail under its key and keeps the ten newest entries. A stored
// value that does not read as a cache is replaced, so caching never stays off.
export function saveShipDetail(key: string, detail: ShipDetail, now = Date.now()): void {
  const cache = readCache();
  cache[key] = { savedAt: new Date(now).toISOString(), detail } satisfies CachedDetail;
  const newest = Object.entries(cache)
    .sort(([, a], [, b]) => {
      const [ta, tb] = [savedTime(a), savedTime(b)];
      return ta === tb ? 0 : ta > tb ? -1 : 1;
    })
    .slice(0, shipDetailsKept);
  storeJson(shipDetailsKey, Object.fromEntries(newest));
}

// The vehicle's detail, from the cache when fresh, else from the wiki (then
// cached). A failure stores nothing; an answer without a `data` record fails
// with no message, so the dialog shows its own text.
export async function fetchShipDetail(ship: Ship): Promise<ShipDetail> {
  const key = shipDetailKey(ship);
  if (key === null) throw new Error(noDetailKeyText);
  const cached = cachedShipDetail(key);
  if (cached) return cached;
  const path = `/vehicles/${encodeURIComponent(key)}?include=ports,components`;
  const answer = await fetchShipSource(serviceUrl('wikiApi', path), '/api/sc-wiki' + path);
  const detail = buildShipDetail(readWikiRecord(answer, ''), ship, key);
  saveShipDetail(key, detail);
  return detail;
}
