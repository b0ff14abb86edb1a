// Full texts of feed items in web storage, keyed by the item's address. An
// entry never expires; the newest `limit` entries by storage time are kept.
import { isRecord } from '../frame/outsideData';
import { readStoredJson, storeJson } from '../frame/webStorage';

interface CachedText {
  content: string;
  fetchedAt: string;
}

export interface TextCache {
  // The stored text for the address, or null when none is stored.
  read(address: string): string | null;
  add(address: string, content: string): void;
}

// A value that is missing, not JSON or not an object is an empty cache.
function readEntries(key: string): Record<string, unknown> {
  const stored = readStoredJson(key);
  return isRecord(stored) ? stored : {};
}

function storedAt(entry: unknown): number {
  const time = isRecord(entry) && typeof entry.fetchedAt === 'string' ? Date.parse(entry.fetchedAt) : Number.NaN;
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

export function boundedTextCache(key: string, limit: number): TextCache {
  return {
    read(address) {
      const entries = readEntries(key);
      const entry = Object.hasOwn(entries, address) ? entries[address] : undefined;
      return isRecord(entry) && typeof entry.content === 'string' && entry.content ? entry.content : null;
    },
    add(address, content) {
      const added: CachedText = { content, fetchedAt: new Date().toISOString() };
      const others = Object.entries(readEntries(key)).filter(([other]) => other !== address);
      // The new entry goes first, so it wins a tie of equal times.
      const kept = [[address, added] as [string, unknown], ...others]
        .sort(([, a], [, b]) => storedAt(b) - storedAt(a) || 0)
        .slice(0, limit);
      storeJson(key, Object.fromEntries(kept));
    },
  };
}
