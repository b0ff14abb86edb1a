// The Player Marketplace's cached results, one per player and search. Only
// the 20 most recently written are kept, so the cache can never fill web
// storage and stop the settings from being saved.
import { isRecord } from '../frame/outsideData';
import { readStoredJson, storeJson } from '../frame/webStorage';
import type { PlayerListing } from './playerMarketplaceClient';

export const playerMarketCachePrefix = 'keldra:player-marketplace:v3:';
export const playerMarketCacheLimit = 20;

export interface PlayerMarketResult {
  listings: PlayerListing[];
  // ms since the epoch
  fetchedAt: number;
}

export function playerMarketCacheKey(player: string, search: string): string {
  return playerMarketCachePrefix + JSON.stringify([player.toLowerCase(), search.trim().toLowerCase()]);
}

function asResult(value: unknown): PlayerMarketResult | null {
  if (!isRecord(value) || !Array.isArray(value.listings)) return null;
  if (typeof value.fetchedAt !== 'number' || !Number.isFinite(value.fetchedAt)) return null;
  return { listings: value.listings.filter(isRecord) as unknown as PlayerListing[], fetchedAt: value.fetchedAt };
}

export function readPlayerMarketCache(key: string): PlayerMarketResult | null {
  return asResult(readStoredJson(key));
}

function storedKeys(): string[] {
  try {
    const keys: string[] = [];
    for (let index = 0; index < localStorage.length; index += 1) {
      const key = localStorage.key(index);
      if (key?.startsWith(playerMarketCachePrefix)) keys.push(key);
    }
    return keys;
  } catch {
    return [];
  }
}

// Writes the result, first making room: of the other entries, the unreadable
// ones go first, then the oldest by their stored `fetchedAt`. A failed write
// is ignored.
export function writePlayerMarketCache(key: string, result: PlayerMarketResult): void {
  const others = storedKeys()
    .filter((stored) => stored !== key)
    .map((stored) => ({ stored, fetchedAt: readPlayerMarketCache(stored)?.fetchedAt ?? -Infinity }))
    .sort((a, b) => (a.fetchedAt === b.fetchedAt ? 0 : a.fetchedAt < b.fetchedAt ? -1 : 1));
  const excess = others.length - (playerMarketCacheLimit - 1);
  try {
    for (const { stored } of others.slice(0, Math.max(0, excess))) localStorage.removeItem(stored);
  } catch {
    // unavailable storage: the write below fails quietly too
  }
  storeJson(key, result);
}
