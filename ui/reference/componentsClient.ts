// Ship components of the trade-data API with their in-game shops, kept as one
// snapshot in web storage, and the wiki's specifications of one component,
// kept for a week.
import {
  indexById,
  isRecord,
  readNumber,
  readText,
  readUexList,
  readWikiRecord,
  shopLocationsByOwner,
  type OutsideRecord,
  type ShopLocation,
} from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { safeOutsideUrl, serviceOrigin, serviceUrl } from '../frame/services';
import { columnsOf, packedForm, storedTexts, TextTable, unpacked } from '../frame/packedForm';
import { readStoredJson, storeJson } from '../frame/webStorage';
import { compareNames } from './shipsClient';
import { shopsForm } from './storedShops';

export interface ShipComponent {
  id: number;
  uuid?: string;
  name: string;
  manufacturer: string;
  section: string;
  category: string;
  // The size as the list gives it, "—" when it has none.
  size: string;
  gameVersion: string;
  // Cheapest first.
  purchaseLocations: ShopLocation[];
}

export interface ComponentSnapshot {
  fetchedAt: string;
  // Sorted by name in the user's locale.
  components: ShipComponent[];
}

// One labelled figure of a detail's specifications.
export interface EquipmentDetail {
  label: string;
  value: string;
}

export interface ComponentDetail {
  uuid: string;
  description: string;
  type: string;
  size: number;
  grade: string;
  itemClass: string;
  mass: number;
  health: number;
  repairable: boolean | null;
  imageUrl: string | null;
  // Null when the record's own page address is not http(s).
  wikiUrl: string | null;
  version: string;
  // At most 12 rows.
  specifications: EquipmentDetail[];
}

export const componentsSnapshotKey = 'keldra:components-snapshot:v2';
export const componentDetailsKey = 'keldra:component-details:v1';
const componentDetailLifetimeMs = 604_800_000;
const componentDetailsKept = 20;
const noSize = '—';

// The trade-data site's items page: the components view's Source link.
export const componentsSourcePage = serviceUrl('tradeDataSite', '/items/home');

// The item categories read, in request order; their meaning is the API's.
export const componentCategoryIds: readonly number[] = [
  19, 21, 22, 23, 82, 83, 86, 74, 25, 26, 29, 30, 31, 67, 110, 32, 33, 34, 35, 70, 79, 90,
];

const componentRequests = {
  categoryItems: (id: number) => `/items?id_category=${id}`,
  prices: '/items_prices_all',
  terminals: '/terminals?type=item',
} as const;

const unexpectedAnswer = 'UEX returned an unexpected component response.';
export const noDetailText = 'Detailed specifications are not available for this component.';

// GET of one component source (absolute address, and the browser preview's
// path) read as JSON; a status that is not a success fails naming it.
async function fetchComponentSource(remoteUrl: string, previewUrl: string, signal?: AbortSignal): Promise<unknown> {
  const response = await fetchRemote(remoteUrl, previewUrl, signal);
  if (!response.ok) throw new Error(`Component source returned ${response.status}.`);
  return response.json();
}

const fromUex = (path: string) => fetchComponentSource(serviceUrl('tradeDataApi', path), '/api/uex' + path);

export interface ComponentAnswers {
  // One answer per category, in the order of componentCategoryIds.
  categories: readonly unknown[];
  prices: unknown;
  terminals: unknown;
}

// The size as text; a missing, empty or 0 size (number or text) has none.
function readSize(size: unknown): string {
  if (typeof size === 'number') return Number.isFinite(size) && size !== 0 ? String(size) : noSize;
  if (typeof size !== 'string' || size.trim() === '' || Number(size) === 0) return noSize;
  return size;
}

function toComponent(item: OutsideRecord, shops: ShopLocation[] | undefined): ShipComponent {
  const uuid = readText(item.uuid, null);
  return {
    id: readNumber(item.id),
    ...(uuid === null ? {} : { uuid }),
    name: readText(item.name),
    manufacturer: readText(item.company_name, 'Unknown manufacturer'),
    section: readText(item.section, 'Ship Components'),
    category: readText(item.category, 'Component'),
    size: readSize(item.size),
    gameVersion: readText(item.game_version, 'Unknown'),
    purchaseLocations: shops ?? [],
  };
}

// The snapshot of the 24 answers, stamped `fetchedAt`; fails when one of them
// is not an "ok" answer holding a list. An item listed in several categories
// keeps the record of the first.
export function buildComponentSnapshot(answers: ComponentAnswers, fetchedAt: string): ComponentSnapshot {
  const list = (answer: unknown) => readUexList(answer, unexpectedAnswer);
  const itemLists = answers.categories.map(list);
  const categories = new Set(componentCategoryIds);
  const priceRows = list(answers.prices).filter((row) => categories.has(readNumber(row.id_category)));
  const shops = shopLocationsByOwner(priceRows, 'id_item', 'price_buy', indexById(list(answers.terminals)));
  const seen = new Set<number>();
  const components: ShipComponent[] = [];
  for (const items of itemLists) {
    for (const item of items) {
      const id = readNumber(item.id);
      if (seen.has(id)) continue;
      seen.add(id);
      components.push(toComponent(item, shops.get(id)));
    }
  }
  components.sort((a, b) => compareNames(a.name, b.name));
  return { fetchedAt, components };
}

// The 24 requests at once; the first failure fails the whole build and the
// stored snapshot stays. A failed write of the new one is ignored.
export async function fetchComponentSnapshot(): Promise<ComponentSnapshot> {
  const answers = await Promise.all([
    ...componentCategoryIds.map((id) => fromUex(componentRequests.categoryItems(id))),
    fromUex(componentRequests.prices),
    fromUex(componentRequests.terminals),
  ]);
  const categories = answers.slice(0, componentCategoryIds.length);
  const [prices, terminals] = answers.slice(componentCategoryIds.length);
  const snapshot = buildComponentSnapshot({ categories, prices, terminals }, new Date().toISOString());
  storeJson(componentsSnapshotKey, packComponentSnapshot(snapshot));
  return snapshot;
}

// Stored packed: one flat list of entries, a component's in the order of
// these columns; repeated texts (makers, categories, sizes, shops) as indexes
// into one list of texts.
const component = columnsOf<ShipComponent>();
const componentsForm = packedForm([
  component.number('id'),
  component.optionalString('uuid'),
  component.string('name'),
  component.text('manufacturer'),
  component.text('section'),
  component.text('category'),
  component.text('size'),
  component.text('gameVersion'),
  component.list('purchaseLocations', shopsForm),
]);

export function packComponentSnapshot(snapshot: ComponentSnapshot) {
  const texts = new TextTable();
  const components = componentsForm.pack(snapshot.components, { texts });
  return { packed: 1, fetchedAt: snapshot.fetchedAt, texts: texts.texts, components };
}

function unpackComponents(stored: OutsideRecord): ShipComponent[] {
  return componentsForm.unpack(stored.components, { texts: new TextTable(storedTexts(stored.texts)) });
}

// The stored snapshot, packed or as records, or null when nothing
// well-formed is stored.
export function loadComponentSnapshot(): ComponentSnapshot | null {
  const stored = readStoredJson(componentsSnapshotKey);
  if (!isRecord(stored)) return null;
  const { fetchedAt, components } = stored;
  if (typeof fetchedAt !== 'string' || fetchedAt === '') return null;
  if (stored.packed === 1) {
    return unpacked(() => ({ fetchedAt, components: unpackComponents(stored) }));
  }
  if (!Array.isArray(components)) return null;
  return { fetchedAt, components: components as ShipComponent[] };
}

// ---- specifications ----

const enUsNumber = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });

type SpecificationRule = (record: OutsideRecord) => string | null;

// The value at a dotted path of nested records, undefined where one is missing.
function at(record: OutsideRecord, path: string): unknown {
  let value: unknown = record;
  for (const key of path.split('.')) {
    if (!isRecord(value)) return undefined;
    value = value[key];
  }
  return value;
}

const formatted = (value: unknown) => enUsNumber.format(readNumber(value));

// A figure shown only when it reads as a number other than 0. With a second
// path, that one stands in when the first is absent or null (a first 0 hides
// the row).
function figure(unit: string, path: string, otherPath?: string): SpecificationRule {
  return (record) => {
    let value = at(record, path);
    if (otherPath !== undefined && (value === undefined || value === null)) value = at(record, otherPath);
    return readNumber(value) === 0 ? null : formatted(value) + unit;
  };
}

// A text shown as the record gives it, when it is a non-empty text.
function text(path: string): SpecificationRule {
  return (record) => readText(at(record, path), null);
}

const present = (value: unknown) => value !== undefined && value !== null;

// The candidate rows in display order; the first 12 present ones are shown.
const specificationRules: readonly (readonly [label: string, rule: SpecificationRule])[] = [
  ['Power generation', figure(' pwr/s', 'power_plant.power_output', 'power_plant.power_segment_generation')],
  ['Cooling generation', figure(' cool/s', 'cooler.cooling_rate', 'cooler.coolant_segment_generation')],
  ['Shield health', figure(' HP', 'shield.max_shield_health', 'shield.max_health')],
  ['Shield regeneration', figure(' HP/s', 'shield.regen_rate')],
  ['Shield regeneration time', figure(' s', 'shield.regen_time')],
  ['Quantum speed', text('quantum_drive.standard_jump.drive_speed_formatted')],
  ['Spool time', figure(' s', 'quantum_drive.standard_jump.spool_up_time')],
  ['Cooldown', figure(' s', 'quantum_drive.standard_jump.cooldown_time')],
  ['Fuel efficiency', figure('', 'quantum_drive.fuel_efficiency')],
  ['Weapon type', text('vehicle_weapon.type')],
  ['Range', figure(' m', 'vehicle_weapon.range')],
  ['Damage per shot', figure('', 'vehicle_weapon.damage_per_shot')],
  ['Rate of fire', figure(' RPM', 'vehicle_weapon.rpm')],
  ['Burst DPS', figure('', 'vehicle_weapon.damage.burst')],
  ['Sustained DPS', figure('', 'vehicle_weapon.damage.sustained_60s')],
  ['Tracking signal', text('missile.signal_type')],
  ['Missile damage', figure('', 'missile.damage_total')],
  ['Missile speed', figure(' m/s', 'missile.speed')],
  [
    'Lock range',
    (record) => {
      const [min, max] = [at(record, 'missile.lock_range_min'), at(record, 'missile.lock_range_max')];
      return present(min) && present(max) ? `${formatted(min)}–${formatted(max)} m` : null;
    },
  ],
  ['Mining power', text('mining_laser.mining_laser_power')],
  ['Optimal range', figure(' m', 'mining_laser.optimal_range')],
  ['Maximum range', figure(' m', 'mining_laser.maximum_range')],
  ['Module slots', figure('', 'mining_laser.module_slots')],
  ['Extraction throughput', figure('', 'mining_laser.extraction_throughput')],
  ['Power use', figure(' pwr/s', 'resource_network.usage.power.max')],
];

const specificationsShown = 12;

export function componentSpecifications(record: OutsideRecord): EquipmentDetail[] {
  const rows: EquipmentDetail[] = [];
  for (const [label, rule] of specificationRules) {
    const value = rule(record);
    if (value !== null) rows.push({ label, value });
    if (rows.length === specificationsShown) break;
  }
  return rows;
}

// ---- detail ----

function cleanDescription(value: unknown): string {
  return readText(value).replaceAll('*', '').replace(/\s+/g, ' ').trim();
}

function firstImage(images: unknown): string | null {
  const first: unknown = Array.isArray(images) ? images[0] : undefined;
  if (!isRecord(first)) return null;
  return safeOutsideUrl(first.thumbnail_url) ?? safeOutsideUrl(first.original_url);
}

// The record's own page when it is http(s), else the wiki's item page by
// slug, else by the uuid asked for.
function wikiPage(record: OutsideRecord, uuid: string): string {
  return (
    safeOutsideUrl(record.web_url) ??
    `${serviceOrigin('wikiApi')}/items/${encodeURIComponent(readText(record.slug, uuid))}`
  );
}

// The detail of a wiki item record `record` for the component asked for.
export function buildComponentDetail(record: OutsideRecord, component: ShipComponent & { uuid: string }): ComponentDetail {
  const durability = isRecord(record.durability) ? record.durability : {};
  return {
    uuid: readText(record.uuid, component.uuid),
    description: cleanDescription(at(record, 'description.en_EN')),
    type: readText(record.type_label, null) ?? readText(record.type, component.category),
    size: readNumber(record.size) || readNumber(component.size),
    grade: readText(record.grade, 'Unknown'),
    itemClass: readText(record.class, 'Unknown'),
    mass: readNumber(record.mass),
    health: readNumber(durability.health),
    repairable: typeof durability.repairable === 'boolean' ? durability.repairable : null,
    imageUrl: firstImage(record.images),
    wikiUrl: wikiPage(record, component.uuid),
    version: readText(record.version, component.gameVersion),
    specifications: componentSpecifications(record),
  };
}

interface CachedDetail {
  savedAt: string;
  detail: ComponentDetail;
}

function readDetailCache(): Record<string, CachedDetail> {
  const stored = readStoredJson(componentDetailsKey);
  return isRecord(stored) ? (stored as Record<string, CachedDetail>) : {};
}

const savedTime = (entry: unknown) => (isRecord(entry) ? Date.parse(readText(entry.savedAt)) : Number.NaN);

// The cached detail saved under the uuid no more than 7 days before `now`.
function cachedComponentDetail(uuid: string, now = Date.now()): ComponentDetail | null {
  const entry = readDetailCache()[uuid];
  const saved = savedTime(entry);
  if (!(now - saved <= componentDetailLifetimeMs)) return null;
  const { detail } = entry;
  return isRecord(detail) && Array.isArray(detail.specifications) ? detail : null;
}

// Saves the detail under the uuid and keeps the 20 newest entries.
function saveComponentDetail(uuid: string, detail: ComponentDetail, now = new Date()): void {
  const cache = { ...readDetailCache(), [uuid]: { savedAt: now.toISOString(), detail } };
  const newestFirst = Object.entries(cache)
    .map(([key, entry]) => [key, entry, savedTime(entry)] as const)
    .sort((a, b) => (b[2] || Number.NEGATIVE_INFINITY) - (a[2] || Number.NEGATIVE_INFINITY));
  storeJson(componentDetailsKey, Object.fromEntries(newestFirst.slice(0, componentDetailsKept).map(([key, entry]) => [key, entry])));
}

// The component's detail, from the week-long cache when it holds it, else from
// the wiki. A wiki answer without a `data` record fails with no message of its
// own, so the dialog shows its fallback text.
export async function fetchComponentDetail(component: ShipComponent, signal?: AbortSignal): Promise<ComponentDetail> {
  const { uuid } = component;
  if (!uuid) throw new Error(noDetailText);
  const cached = cachedComponentDetail(uuid);
  if (cached) return cached;
  const path = `/items/${encodeURIComponent(uuid)}`;
  const answer = await fetchComponentSource(serviceUrl('wikiApi', path), '/api/sc-wiki' + path, signal);
  const detail = buildComponentDetail(readWikiRecord(answer, ''), { ...component, uuid });
  saveComponentDetail(uuid, detail);
  return detail;
}
