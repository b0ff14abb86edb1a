// The page's web storage. The origin has 5 MiB in all, so the user's own
// values (settings, view state, read marks) come first: their write makes room
// by dropping cached outside data, oldest first. A cache write that does not
// fit drops the oldest other caches and tries once more; failing that it is
// given up, so a successful fetch is never reported as failed.
import type { ShopLocation } from './outsideData';

// When each cache was last written (ms), so the oldest can be dropped first.
export const cacheTimesKey = 'keldra:cache-times:v1';

// The parsed JSON stored under the key, or undefined when nothing readable is stored.
export function readStoredJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? undefined : (JSON.parse(text) as unknown);
  } catch {
    return undefined;
  }
}

function tryWrite(key: string, text: string): boolean {
  try {
    localStorage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

function readCacheTimes(): Record<string, number> {
  const stored = readStoredJson(cacheTimesKey);
  const times: Record<string, number> = {};
  if (typeof stored !== 'object' || stored === null) return times;
  for (const [key, time] of Object.entries(stored)) if (typeof time === 'number') times[key] = time;
  return times;
}

// The keys in storage; their values are not read, as they may be large.
function storedKeys(): Set<string> {
  const keys = new Set<string>();
  try {
    for (let index = 0; index < localStorage.length; index++) {
      const key = localStorage.key(index);
      if (key !== null) keys.add(key);
    }
  } catch {
    // unavailable storage holds nothing
  }
  return keys;
}

// Keys removed meanwhile (a capped family drops its own) leave the record.
function saveCacheTimes(times: Record<string, number>): void {
  const present = storedKeys();
  const kept = Object.entries(times).filter(([key]) => present.has(key));
  tryWrite(cacheTimesKey, JSON.stringify(Object.fromEntries(kept)));
}

function storedLength(key: string): number {
  try {
    return localStorage.getItem(key)?.length ?? 0;
  } catch {
    return 0;
  }
}

// The cached keys other than `keep`, oldest first; ones no longer stored are left out.
function cachesOldestFirst(times: Record<string, number>, keep: string): string[] {
  const present = storedKeys();
  return Object.keys(times)
    .filter((key) => key !== keep && present.has(key))
    .sort((a, b) => times[a] - times[b]);
}

function removeKey(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // unavailable storage: nothing to free
  }
}

function dropCache(key: string, times: Record<string, number>): void {
  removeKey(key);
  delete times[key];
}

// A cache key ending in ":v<number>" replaces its other versions: they are
// removed, whatever form they hold.
function dropOtherVersions(key: string): void {
  const match = /^(.*:v)\d+$/.exec(key);
  if (!match) return;
  const base = match[1];
  for (const other of storedKeys()) {
    if (other !== key && other.startsWith(base) && /^\d+$/.test(other.slice(base.length))) removeKey(other);
  }
}

// Stores a cache of outside data. When it does not fit, the oldest other
// caches holding at least as much as it needs are dropped and it is tried once
// more. Returns whether it was stored.
export function storeJson(key: string, value: unknown): boolean {
  const text = JSON.stringify(value);
  dropOtherVersions(key);
  const times = readCacheTimes();
  let stored = tryWrite(key, text);
  if (!stored) {
    let needed = key.length + text.length - storedLength(key);
    for (const other of cachesOldestFirst(times, key)) {
      if (needed <= 0) break;
      needed -= other.length + storedLength(other);
      dropCache(other, times);
    }
    stored = tryWrite(key, text);
  }
  if (stored) times[key] = Date.now();
  saveCacheTimes(times);
  return stored;
}

// Stores one of the user's own values (never dropped to make room): when it
// does not fit, caches are dropped one at a time, oldest first, until it does.
// Returns whether it was stored; false only when no cache is left to drop.
export function storeUserText(key: string, text: string): boolean {
  if (tryWrite(key, text)) return true;
  const times = readCacheTimes();
  let stored = false;
  for (const other of cachesOldestFirst(times, key)) {
    dropCache(other, times);
    if ((stored = tryWrite(key, text))) break;
  }
  saveCacheTimes(times);
  return stored;
}

export function storeUserJson(key: string, value: unknown): boolean {
  return storeUserText(key, JSON.stringify(value));
}

// Reading a packed stored form throws this at the first entry out of place;
// the reader then takes it as nothing stored.
export const unreadable = () => new Error('unreadable stored form');

// What a packed stored form reads as, or null when it is not well-formed.
export function unpacked<T>(unpack: () => T): T | null {
  try {
    return unpack();
  } catch {
    return null;
  }
}

// Repeated texts of a stored snapshot written once: a record holds the
// index of its text in `texts`.
export class TextTable {
  readonly texts: string[];
  private readonly indexes = new Map<string, number>();

  constructor(texts: readonly string[] = []) {
    this.texts = [...texts];
    this.texts.forEach((text, index) => this.indexes.set(text, index));
  }

  index(text: string): number {
    let index = this.indexes.get(text);
    if (index === undefined) {
      index = this.texts.push(text) - 1;
      this.indexes.set(text, index);
    }
    return index;
  }

  // The text at a stored index; a stored form that is not well-formed throws.
  at(index: unknown): string {
    if (typeof index !== 'number' || !Number.isInteger(index) || index < 0 || index >= this.texts.length) {
      throw unreadable();
    }
    return this.texts[index];
  }
}

// The stored list of texts of a TextTable; anything else throws.
export function storedTexts(value: unknown): string[] {
  if (!Array.isArray(value) || !value.every((text) => typeof text === 'string')) throw unreadable();
  return value;
}

export function storedNumber(value: unknown): number {
  if (typeof value !== 'number') throw unreadable();
  return value;
}

export function storedString(value: unknown): string {
  if (typeof value !== 'string') throw unreadable();
  return value;
}

// Consecutive groups of `size` entries of a stored flat list.
export function groupsOf<T>(list: unknown, size: number, read: (entry: (index: number) => unknown) => T): T[] {
  if (!Array.isArray(list) || list.length % size !== 0) throw unreadable();
  const groups: T[] = [];
  for (let start = 0; start < list.length; start += size) groups.push(read((index) => list[start + index]));
  return groups;
}

// A list of shops as three numbers each: terminal and place as indexes into
// the texts, then the price.
export function packShops(shops: readonly ShopLocation[], texts: TextTable): number[] {
  return shops.flatMap((shop) => [texts.index(shop.terminal), texts.index(shop.location), shop.price]);
}

export function unpackShops(stored: unknown, texts: TextTable): ShopLocation[] {
  return groupsOf(stored, 3, (at) => ({ terminal: texts.at(at(0)), location: texts.at(at(1)), price: storedNumber(at(2)) }));
}

// A text or null as stored.
export function storedOptionalString(value: unknown): string | null {
  return value === null ? null : storedString(value);
}
