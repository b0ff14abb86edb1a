// The wiki's crafting blueprints of one game version, the details the user
// opened and the missions that unlock them, kept in web storage. Only the
// Blueprints view uses them; nothing here takes part in the page-wide refresh.
import { isRecord, readText, type OutsideRecord } from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { serviceOrigin, serviceRoot, serviceUrl } from '../frame/services';
import { readStoredJson, storeJson } from '../frame/webStorage';

// A wiki blueprint record with every member as sent; the ones the page reads
// are named. A valid record has the five typed members (isValidBlueprint).
export interface Blueprint extends OutsideRecord {
  uuid: string;
  output_name: string;
  game_version: string;
  ingredients: unknown[];
  dismantle_returns: unknown[];
  key?: unknown;
  output?: unknown;
  craft_time_seconds?: unknown;
  is_available_by_default?: unknown;
  unlocking_missions_count?: unknown;
  unlocking_missions?: unknown;
  requirement_groups?: unknown;
  tiers?: unknown;
}

export interface BlueprintList {
  // The game version of every record; "" when the wiki sent none.
  version: string;
  fetchedAt: string;
  // One per uuid, in first-arrival order.
  blueprints: Blueprint[];
}

// A mission's acquisition facts; every member but the first three as sent.
export interface MissionSummary {
  uuid: string;
  game_version: string;
  title: string;
  description: unknown;
  mission_giver: unknown;
  faction: unknown;
  legality_label: unknown;
  reputation_prerequisite: unknown;
  prerequisite_groups: unknown;
  min_crime_stat: unknown;
  max_crime_stat: unknown;
  not_for_release: unknown;
  work_in_progress: unknown;
}

export const blueprintListKey = 'keldra:blueprints:v1';
const detailPrefix = `${blueprintListKey}:detail:`;
const missionPrefix = 'keldra:mission-acquisition:v1:';
// Detail and mission entries each kept to this many keys.
export const familyLimit = 20;
export const wikiTimeLimitMs = 25_000;

export const invalidResponseText = 'Invalid blueprint response; previous cache retained.';
const paginationText = 'Invalid blueprint pagination.';
const versionChangedText = 'Game version changed during download. Please refresh.';
const cancelledText = 'Request cancelled.';
const detailMismatchText = 'Invalid blueprint detail.';
const missionMismatchText = 'Mission data did not match this game version.';

// 36 hexadecimal digits (either case) or hyphens: the wiki's ids are not all of the 8-4-4-4-12 form.
const blueprintUuid = /^[0-9a-f-]{36}$/i;
const missionUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isValidBlueprint(value: unknown): value is Blueprint {
  return (
    isRecord(value) &&
    typeof value.uuid === 'string' &&
    blueprintUuid.test(value.uuid) &&
    typeof value.output_name === 'string' &&
    typeof value.game_version === 'string' &&
    Array.isArray(value.ingredients) &&
    Array.isArray(value.dismantle_returns)
  );
}

// The record with a name when it has none; fails the whole answer when it is
// not a valid blueprint, so the stored list is never replaced by a bad one.
export function normalizeBlueprint(record: unknown): Blueprint {
  if (!isRecord(record)) throw new Error(invalidResponseText);
  const unnamed = record.output_name === undefined || record.output_name === null || record.output_name === '';
  const named = unnamed
    ? { ...record, output_name: `Unknown output (${readText(record.key) || readText(record.uuid)})` }
    : record;
  if (!isValidBlueprint(named)) throw new Error(invalidResponseText);
  return named;
}

// The reason a request ended by the time limit carries: the platform's own
// time-out error, so the view shows a time-out and not a cancel.
function timeoutReason(): DOMException {
  return new DOMException('The operation timed out.', 'TimeoutError');
}

// GET of a path under the wiki API's base as JSON, ended by the caller's
// signal or after 25 s; either way it fails with the signal's reason.
export async function wikiGet(path: string, signal?: AbortSignal): Promise<unknown> {
  const controller = new AbortController();
  const follow = () => controller.abort(signal?.reason);
  if (signal?.aborted) follow();
  else signal?.addEventListener('abort', follow, { once: true });
  const timer = setTimeout(() => controller.abort(timeoutReason()), wikiTimeLimitMs);
  try {
    const response = await fetchRemote(serviceUrl('wikiApi', path), `/api/sc-wiki${path}`, controller.signal);
    if (!response.ok) throw new Error(`Blueprint data unavailable (HTTP ${response.status}). Please try again later.`);
    return (await response.json()) as unknown;
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', follow);
  }
}

const encoded = encodeURIComponent;

// "page[size]" and "page[number]" form-encoded: the brackets travel as %5B and %5D.
export function blueprintPagePath(page: number, version: string): string {
  const query = new URLSearchParams({ 'page[size]': '200', 'page[number]': String(page) });
  if (version) query.set('version', version);
  return `/blueprints?${query.toString()}`;
}

export const gameVersionsPath = '/game-versions?page[size]=200';

const detailPath = (b: Blueprint) => `/blueprints/${encoded(b.uuid)}?version=${encoded(b.game_version)}`;
const missionPath = (uuid: string, version: string) => `/missions/${encoded(uuid)}?version=${encoded(version)}`;

// The wiki's own pages, on the API's host outside its base path.
export function blueprintSourceUrl(b: Blueprint): string {
  return serviceOrigin('wikiApi') + detailPath(b);
}

export function missionPageUrl(uuid: string, version: string): string {
  return serviceOrigin('wikiApi') + missionPath(uuid, version);
}

// The game versions the wiki knows, by their `code`; entries without one are dropped.
export async function fetchGameVersions(signal?: AbortSignal): Promise<string[]> {
  const answer = await wikiGet(gameVersionsPath, signal);
  const data = isRecord(answer) ? answer.data : undefined;
  if (!Array.isArray(data)) return [];
  return data.filter(isRecord).flatMap((entry) => (typeof entry.code === 'string' ? [entry.code] : []));
}

// The members the page reads, the only ones stored: the wiki's records carry
// many more, which would take web storage the user's own values need.
const readMemberNames = [
  'uuid',
  'output_name',
  'game_version',
  'ingredients',
  'dismantle_returns',
  'key',
  'output',
  'craft_time_seconds',
  'is_available_by_default',
  'unlocking_missions_count',
  'unlocking_missions',
  'requirement_groups',
  'tiers',
] as const satisfies readonly (keyof Blueprint)[];

function readMembers(record: Blueprint): Blueprint {
  return Object.fromEntries(readMemberNames.filter((name) => Object.hasOwn(record, name)).map((name) => [name, record[name]])) as Blueprint;
}

export function loadBlueprintList(): BlueprintList | null {
  const stored = readStoredJson(blueprintListKey);
  if (!isRecord(stored)) return null;
  const { version, fetchedAt, blueprints } = stored;
  if (typeof version !== 'string' || typeof fetchedAt !== 'string' || !Array.isArray(blueprints)) return null;
  if (!blueprints.every(isValidBlueprint)) return null;
  return { version, fetchedAt, blueprints };
}

// Every page of one game version ("" for the wiki's current default, which the
// first page's first record then pins), one after another. Only a complete
// download of one version is stored; any failure leaves the stored list.
export async function downloadBlueprints(
  version: string,
  signal?: AbortSignal,
  onProgress?: (received: number) => void,
): Promise<BlueprintList> {
  let pinned = version;
  let lastPage = 1;
  const byUuid = new Map<string, Blueprint>();
  for (let page = 1; page <= lastPage; page++) {
    const answer = await wikiGet(blueprintPagePath(page, pinned), signal);
    if (signal?.aborted) throw new Error(cancelledText);
    const data = isRecord(answer) ? answer.data : undefined;
    if (!Array.isArray(data)) throw new Error(invalidResponseText);
    const records = data.map(normalizeBlueprint);
    const meta = isRecord(answer) ? answer.meta : undefined;
    const last = isRecord(meta) ? meta.last_page : undefined;
    if (typeof last !== 'number' || !Number.isInteger(last) || last < 1 || last > 100) throw new Error(paginationText);
    lastPage = last;
    if (!pinned) pinned = records[0]?.game_version ?? '';
    if (records.some((record) => record.game_version !== pinned)) throw new Error(versionChangedText);
    // A repeated uuid replaces the record in its first place.
    for (const record of records) byUuid.set(record.uuid, record);
    onProgress?.(byUuid.size);
  }
  const list: BlueprintList = { version: pinned, fetchedAt: new Date().toISOString(), blueprints: [...byUuid.values()] };
  storeJson(blueprintListKey, { ...list, blueprints: list.blueprints.map(readMembers) });
  return list;
}

// Writes one entry of a capped family: at the cap, a new key first removes the
// family's first key in the storage's own order. Storage failures are ignored.
function storeInFamily(prefix: string, key: string, value: unknown): void {
  try {
    const family: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const stored = localStorage.key(i);
      if (stored?.startsWith(prefix)) family.push(stored);
    }
    if (family.length >= familyLimit && !family.includes(key)) localStorage.removeItem(family[0]);
  } catch {
    // unavailable storage: the write below fails quietly too
  }
  storeJson(key, value);
}

export function blueprintDetailKey(b: Blueprint): string {
  return `${detailPrefix}${b.game_version}:${b.uuid}`;
}

export function loadBlueprintDetail(b: Blueprint): Blueprint | null {
  const stored = readStoredJson(blueprintDetailKey(b));
  return isValidBlueprint(stored) && stored.uuid === b.uuid && stored.game_version === b.game_version ? stored : null;
}

// The detail of a list record, which must be that same record of that version.
export async function fetchBlueprintDetail(b: Blueprint, signal?: AbortSignal): Promise<Blueprint> {
  const answer = await wikiGet(detailPath(b), signal);
  const detail = normalizeBlueprint(isRecord(answer) ? answer.data : undefined);
  if (detail.uuid !== b.uuid || detail.game_version !== b.game_version) throw new Error(detailMismatchText);
  storeInFamily(detailPrefix, blueprintDetailKey(b), detail);
  return detail;
}

// The mission uuid of a wiki mission address: https on the API's own host,
// "/missions/<uuid>" with an optional "/"; anything else gives null.
export function missionIdFromUrl(address: unknown): string | null {
  if (typeof address !== 'string') return null;
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.origin !== serviceRoot('wikiApi')) return null;
  const match = /^\/missions\/([^/]+)\/?$/.exec(url.pathname);
  return match && missionUuid.test(match[1]) ? match[1] : null;
}

// Keys keep the uuid in the address's own form.
export function missionKey(uuid: string, version: string): string {
  return `${missionPrefix}${version}:${uuid}`;
}

export function loadMissionSummary(key: string): MissionSummary | null {
  const stored = readStoredJson(key);
  return isRecord(stored) && typeof stored.title === 'string' ? (stored as unknown as MissionSummary) : null;
}

// The mission `uuid` of version `version`; the wiki may write the uuid in
// another letter case than the address did.
export async function fetchMissionSummary(uuid: string, version: string, signal?: AbortSignal): Promise<MissionSummary> {
  const answer = await wikiGet(missionPath(uuid, version), signal);
  const data = isRecord(answer) ? answer.data : undefined;
  if (
    !isRecord(data) ||
    typeof data.uuid !== 'string' ||
    data.uuid.toLowerCase() !== uuid.toLowerCase() ||
    data.game_version !== version ||
    typeof data.title !== 'string'
  ) {
    throw new Error(missionMismatchText);
  }
  const summary: MissionSummary = {
    uuid,
    game_version: version,
    title: data.title,
    description: data.description,
    mission_giver: data.mission_giver,
    faction: isRecord(data.faction) ? { name: data.faction.name } : data.faction,
    legality_label: data.legality_label,
    reputation_prerequisite: data.reputation_prerequisite,
    prerequisite_groups: data.prerequisite_groups,
    min_crime_stat: data.min_crime_stat,
    max_crime_stat: data.max_crime_stat,
    not_for_release: data.not_for_release,
    work_in_progress: data.work_in_progress,
  };
  storeInFamily(missionPrefix, missionKey(uuid, version), summary);
  return summary;
}
