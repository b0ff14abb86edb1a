// The page's web storage and what goes when it is full. The origin has 5 MiB
// in all, so the user's own values (settings, view state, read marks) come
// first: their write makes room by dropping cached outside data, oldest first.
// A cache write that does not fit drops the oldest other caches, as many as
// hold the room it needs counted in the engine's bytes (storageText.ts), and
// tries once more; failing that it is given up, so a successful fetch is never
// reported as failed. JSON is written as storedJsonText writes it.
import { storageBytes, storedJsonText } from './storageText';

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
  tryWrite(cacheTimesKey, storedJsonText(Object.fromEntries(kept)));
}

// Bytes the value stored under the key takes.
function storedBytes(key: string): number {
  try {
    return storageBytes(localStorage.getItem(key) ?? '');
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
  const text = storedJsonText(value);
  dropOtherVersions(key);
  const times = readCacheTimes();
  let stored = tryWrite(key, text);
  if (!stored) {
    let needed = storageBytes(key) + storageBytes(text) - storedBytes(key);
    for (const other of cachesOldestFirst(times, key)) {
      if (needed <= 0) break;
      needed -= storageBytes(other) + storedBytes(other);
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
  return storeUserText(key, storedJsonText(value));
}
