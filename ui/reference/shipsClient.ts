// The ships and ground vehicles of the trade-data API with their in-game
// purchase and rental places, kept as one snapshot in web storage.
import {
  indexById,
  isSet,
  readNumber,
  readText,
  readUexList,
  shopLocationsByOwner,
  type OutsideRecord,
  type ShopLocation,
} from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { safeOutsideUrl, serviceUrl } from '../frame/services';
import { columnsOf, packedForm, storedTexts, TextTable, unpacked } from '../frame/packedForm';
import { readStoredJson, storeJson } from '../frame/webStorage';
import { shopsForm } from './storedShops';

export interface Ship {
  id: number;
  uuid?: string;
  slug?: string;
  name: string;
  fullName: string;
  manufacturer: string;
  kind: ShipKind;
  roles: string[];
  isConcept: boolean;
  cargoCapacity: number;
  crewMin: number;
  crewMax: number;
  mass: number;
  length: number;
  width: number;
  height: number;
  padType: string | null;
  // The picture carried in the program ("/ships/<id>.jpg" or ".png").
  imageUrl: string | null;
  // The trade-data service's photo, fetched when the carried picture is missing.
  fallbackImageUrl: string | null;
  pledgeUrl: string | null;
  gameVersion: string;
  purchaseLocations: ShopLocation[];
  rentalLocations: ShopLocation[];
}

export type ShipKind = 'Ship' | 'Ground Vehicle';

export interface ShipSnapshot {
  fetchedAt: string;
  // Sorted by name in the user's locale.
  ships: Ship[];
}

export const shipsSnapshotKey = 'keldra:ships-snapshot:v8';

// The trade-data site's vehicles page: the ships view's Source link.
export const shipsSourcePage = serviceUrl('tradeDataSite', '/vehicles/home');

// Role flags of a vehicle record and their labels, in display order.
export const shipRoleFlags: readonly (readonly [flag: string, label: string])[] = [
  ['is_starter', 'Starter'],
  ['is_military', 'Combat'],
  ['is_cargo', 'Cargo'],
  ['is_exploration', 'Exploration'],
  ['is_mining', 'Mining'],
  ['is_salvage', 'Salvage'],
  ['is_medical', 'Medical'],
  ['is_racing', 'Racing'],
  ['is_bomber', 'Bomber'],
  ['is_carrier', 'Carrier'],
  ['is_passenger', 'Passenger'],
  ['is_refuel', 'Refueling'],
  ['is_repair', 'Repair'],
  ['is_datarunner', 'Data Running'],
  ['is_interdiction', 'Interdiction'],
  ['is_stealth', 'Stealth'],
  ['is_industrial', 'Industrial'],
  ['is_science', 'Science'],
  ['is_construction', 'Construction'],
];

const unexpectedAnswer = 'UEX returned an unexpected response.';

// GET of one ship data address (absolute, and the browser preview's path),
// read as JSON; a status that is not a success fails naming it.
export async function fetchShipSource(remoteUrl: string, previewUrl: string): Promise<unknown> {
  const response = await fetchRemote(remoteUrl, previewUrl);
  if (!response.ok) throw new Error(`Ship data source returned ${response.status}.`);
  return response.json();
}

// The five lists a snapshot is built from, by their path under the API's base.
export const shipRequests = {
  vehicles: '/vehicles/',
  purchases: '/vehicles_purchases_prices_all/',
  rentals: '/vehicles_rentals_prices_all/',
  buyTerminals: '/terminals/?type=vehicle_buy',
  rentalTerminals: '/terminals/?type=vehicle_rent',
} as const;

export type ShipAnswers = Record<keyof typeof shipRequests, unknown>;

let nameCollator: Intl.Collator | undefined;

// Texts in the user's locale order.
export function compareNames(a: string, b: string): number {
  nameCollator ??= new Intl.Collator();
  return nameCollator.compare(a, b);
}

// Crew "2,4" → 2 and 4: the smallest and largest of the comma-separated
// numbers; an empty piece reads 0, one that is not a number is dropped.
export function readCrew(crew: unknown): { crewMin: number; crewMax: number } {
  const counts = (readText(crew) || '0')
    .split(',')
    .map((piece) => Number(piece))
    .filter((count) => Number.isFinite(count));
  if (counts.length === 0) return { crewMin: 0, crewMax: 0 };
  return { crewMin: Math.min(...counts), crewMax: Math.max(...counts) };
}

// The service's photo: `url_photo`, else the first https address of
// `url_photos`, which the service sends as the JSON text of a list (some
// answers hold the list itself); text that does not parse has none.
function vehiclePhoto(vehicle: OutsideRecord): string {
  const photo = readText(vehicle.url_photo);
  if (photo) return photo;
  let photos: unknown = vehicle.url_photos;
  if (typeof photos === 'string') {
    try {
      photos = JSON.parse(photos);
    } catch {
      return '';
    }
  }
  if (!Array.isArray(photos)) return '';
  for (const entry of photos) {
    if (typeof entry !== 'string') continue;
    try {
      if (new URL(entry.trim()).protocol === 'https:') return entry.trim();
    } catch {
      // not an address
    }
  }
  return '';
}

function toShip(vehicle: OutsideRecord, purchases: ShopLocation[] | undefined, rentals: ShopLocation[] | undefined): Ship {
  const id = readNumber(vehicle.id);
  const name = readText(vehicle.name);
  const photo = vehiclePhoto(vehicle);
  const uuid = readText(vehicle.uuid, null);
  const slug = readText(vehicle.slug, null);
  return {
    id,
    ...(uuid === null ? {} : { uuid }),
    ...(slug === null ? {} : { slug }),
    name,
    fullName: readText(vehicle.name_full, name),
    manufacturer: readText(vehicle.company_name, 'Unknown manufacturer'),
    kind: isSet(vehicle.is_ground_vehicle) ? 'Ground Vehicle' : 'Ship',
    roles: shipRoleFlags.filter(([flag]) => readNumber(vehicle[flag]) === 1).map(([, label]) => label),
    isConcept: isSet(vehicle.is_concept),
    cargoCapacity: readNumber(vehicle.scu),
    ...readCrew(vehicle.crew),
    mass: readNumber(vehicle.mass),
    length: readNumber(vehicle.length),
    width: readNumber(vehicle.width),
    height: readNumber(vehicle.height),
    padType: readText(vehicle.pad_type, null),
    imageUrl: photo ? `/ships/${id}${/\.png$/i.test(photo) ? '.png' : '.jpg'}` : null,
    fallbackImageUrl: safeOutsideUrl(photo),
    pledgeUrl: safeOutsideUrl(vehicle.url_store),
    gameVersion: readText(vehicle.game_version, 'Unknown'),
    purchaseLocations: purchases ?? [],
    rentalLocations: rentals ?? [],
  };
}

// The snapshot of the five answers, stamped `fetchedAt`; fails when one of them
// is not an "ok" answer holding a list.
export function buildShipSnapshot(answers: ShipAnswers, fetchedAt: string): ShipSnapshot {
  const list = (answer: unknown) => readUexList(answer, unexpectedAnswer);
  const vehicles = list(answers.vehicles);
  const purchaseRows = list(answers.purchases);
  const rentalRows = list(answers.rentals);
  // A rental terminal replaces a buy terminal of the same id.
  const terminals = indexById(list(answers.buyTerminals), list(answers.rentalTerminals));
  const purchases = shopLocationsByOwner(purchaseRows, 'id_vehicle', 'price_buy', terminals);
  const rentals = shopLocationsByOwner(rentalRows, 'id_vehicle', 'price_rent', terminals);
  const ships = vehicles
    .filter((v) => !isSet(v.is_addon) && (isSet(v.is_spaceship) || isSet(v.is_ground_vehicle)))
    .map((v) => toShip(v, purchases.get(readNumber(v.id)), rentals.get(readNumber(v.id))))
    .sort((a, b) => compareNames(a.name, b.name));
  return { fetchedAt, ships };
}

// The five requests at once; the first failure fails the whole build and the
// stored snapshot stays. A failed write of the new one is ignored.
export async function fetchShipSnapshot(): Promise<ShipSnapshot> {
  const names = Object.keys(shipRequests) as (keyof typeof shipRequests)[];
  const answers = await Promise.all(
    names.map((name) => fetchShipSource(serviceUrl('tradeDataApi', shipRequests[name]), '/api/uex' + shipRequests[name])),
  );
  const snapshot = buildShipSnapshot(
    Object.fromEntries(names.map((name, i) => [name, answers[i]])) as ShipAnswers,
    new Date().toISOString(),
  );
  storeJson(shipsSnapshotKey, packShipSnapshot(snapshot));
  return snapshot;
}

// Stored packed: one flat list of entries, a ship's in the order of these
// columns; repeated texts (makers, roles, shops) as indexes into one list of
// texts.
const ship = columnsOf<Ship>();
const shipKinds: readonly ShipKind[] = ['Ship', 'Ground Vehicle'];
const shipsForm = packedForm([
  ship.number('id'),
  ship.optionalString('uuid'),
  ship.optionalString('slug'),
  ship.string('name'),
  ship.string('fullName'),
  ship.text('manufacturer'),
  ship.text('kind', shipKinds),
  ship.texts('roles'),
  ship.flag('isConcept'),
  ship.number('cargoCapacity'),
  ship.number('crewMin'),
  ship.number('crewMax'),
  ship.number('mass'),
  ship.number('length'),
  ship.number('width'),
  ship.number('height'),
  ship.nullableString('padType'),
  ship.nullableString('imageUrl'),
  ship.nullableString('fallbackImageUrl'),
  ship.nullableString('pledgeUrl'),
  ship.text('gameVersion'),
  ship.list('purchaseLocations', shopsForm),
  ship.list('rentalLocations', shopsForm),
]);

export function packShipSnapshot(snapshot: ShipSnapshot) {
  const texts = new TextTable();
  const ships = shipsForm.pack(snapshot.ships, { texts });
  return { packed: 1, fetchedAt: snapshot.fetchedAt, texts: texts.texts, ships };
}

function unpackShips(stored: Record<string, unknown>): Ship[] {
  return shipsForm.unpack(stored.ships, { texts: new TextTable(storedTexts(stored.texts)) });
}

// The stored snapshot, packed or as records, or null when nothing
// well-formed is stored.
export function loadShipSnapshot(): ShipSnapshot | null {
  const stored = readStoredJson(shipsSnapshotKey);
  if (typeof stored !== 'object' || stored === null) return null;
  const { fetchedAt, ships } = stored as Partial<ShipSnapshot>;
  if (typeof fetchedAt !== 'string' || fetchedAt === '') return null;
  if ((stored as { packed?: unknown }).packed === 1) {
    return unpacked(() => ({ fetchedAt, ships: unpackShips(stored as Record<string, unknown>) }));
  }
  if (!Array.isArray(ships)) return null;
  return { fetchedAt, ships };
}
