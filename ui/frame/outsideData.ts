// Reading the outside services' JSON. Their records are not ours: a field may
// be missing, null or of another type, so every value is read through these
// rules and a filter or sort over the result can never throw. Well-formed data
// reads exactly as sent.
import { firstLocationName, normalizeLocationName } from './locationNames';

// One record of an outside list, fields as the service names them.
export type OutsideRecord = Record<string, unknown>;

// The trade-data API's envelope: the answer counts only when `status` is "ok".
export interface UexResponse<T = unknown> {
  status: string;
  data: T;
}

// The community wiki API's envelope: one record, or an array for paged lists
// with `meta.last_page` the number of pages.
export interface WikiResponse<T = unknown> {
  data: T;
  meta?: { last_page?: unknown };
}

// One in-game shop of a ship or component; `price` in aUEC (a rental's: one day).
export interface ShopLocation {
  terminal: string;
  location: string;
  price: number;
}

export function isRecord(value: unknown): value is OutsideRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// A finite JSON number, or a text that reads wholly as a number (blanks around
// it allowed, the empty text reads 0); true reads 1; anything else 0. Ids are
// read this way too.
export function readNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string') {
    const number = Number(value);
    return Number.isFinite(number) ? number : 0;
  }
  return value === true ? 1 : 0;
}

// A flag is set when present and not 0, false, null or "" (the text "0" is set).
export function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false && value !== 0 && value !== '';
}

// The text when it is a non-empty string, else the fallback ("" unless the
// caller names its fixed word, or null for "text or none").
export function readText(value: unknown): string;
export function readText<F extends string | null>(value: unknown, fallback: F): string | F;
export function readText(value: unknown, fallback: string | null = ''): string | null {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

// The records of a list: a value that is not an array fails with the caller's
// text; entries that are not objects are skipped.
export function readRecords(data: unknown, failureText: string): OutsideRecord[] {
  if (!Array.isArray(data)) throw new Error(failureText);
  return data.filter(isRecord);
}

// The `data` of a trade-data answer; fails with the caller's text unless the
// answer is an object with status "ok".
export function readUexData(answer: unknown, failureText: string): unknown {
  if (!isRecord(answer) || answer.status !== 'ok') throw new Error(failureText);
  return answer.data;
}

// The records of a trade-data list answer (envelope and list rules above).
export function readUexList(answer: unknown, failureText: string): OutsideRecord[] {
  return readRecords(readUexData(answer, failureText), failureText);
}

// The one record of a wiki detail answer; fails with the caller's text when
// `data` is not a record.
export function readWikiRecord(answer: unknown, failureText: string): OutsideRecord {
  const data = isRecord(answer) ? answer.data : undefined;
  if (!isRecord(data)) throw new Error(failureText);
  return data;
}

// Records by their `id` read as a number; a later list's record replaces an
// earlier one with the same id.
export function indexById(...lists: readonly (readonly OutsideRecord[])[]): Map<number, OutsideRecord> {
  const index = new Map<number, OutsideRecord>();
  for (const list of lists) for (const record of list) index.set(readNumber(record.id), record);
  return index;
}

export const unknownTerminalLocation = 'Location details unavailable';

// Where a terminal is: its place (station, city, outpost, moon or display
// name), planet and star system, normalised, repeats dropped, joined by ", ".
export function terminalLocation(terminal: OutsideRecord | undefined): string {
  if (!terminal) return unknownTerminalLocation;
  const text = (key: string) => readText(terminal[key]);
  const place = firstLocationName(
    text('space_station_name'),
    text('city_name'),
    text('outpost_name'),
    text('moon_name'),
    text('displayname'),
  );
  const parts = [place, normalizeLocationName(text('planet_name')), normalizeLocationName(text('star_system_name'))];
  return [...new Set(parts.filter(Boolean))].join(', ');
}

// The shops of each owner (vehicle or item id under `ownerField`) from price
// rows, cheapest first, equal prices in the rows' order. A row whose price is
// missing or 0 is no shop.
export function shopLocationsByOwner(
  rows: readonly OutsideRecord[],
  ownerField: string,
  priceField: string,
  terminals: ReadonlyMap<number, OutsideRecord>,
): Map<number, ShopLocation[]> {
  const byOwner = new Map<number, ShopLocation[]>();
  // Price lists run to tens of thousands of rows over a few hundred shops:
  // each shop's names are worked out once.
  const terminalNames = new Map<string, string>();
  const locations = new Map<number, string>();
  for (const row of rows) {
    const price = readNumber(row[priceField]);
    if (price === 0) continue;
    const owner = readNumber(row[ownerField]);
    const rawName = readText(row.terminal_name);
    let terminal = terminalNames.get(rawName);
    if (terminal === undefined) terminalNames.set(rawName, (terminal = normalizeLocationName(rawName)));
    const terminalId = readNumber(row.id_terminal);
    let location = locations.get(terminalId);
    if (location === undefined) locations.set(terminalId, (location = terminalLocation(terminals.get(terminalId))));
    const shop: ShopLocation = { terminal, location, price };
    const list = byOwner.get(owner);
    if (list) list.push(shop);
    else byOwner.set(owner, [shop]);
  }
  for (const list of byOwner.values()) list.sort((a, b) => a.price - b.price);
  return byOwner;
}

// React keys for a list whose ids may repeat: each id with its occurrence
// number ("7:1", "7:2"), so a repeat never collides and never changes the id.
export function occurrenceKeys(ids: readonly (string | number)[]): string[] {
  const seen = new Map<string, number>();
  return ids.map((id) => {
    const text = String(id);
    const count = (seen.get(text) ?? 0) + 1;
    seen.set(text, count);
    return `${text}:${count}`;
  });
}
