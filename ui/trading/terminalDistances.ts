// The distance between two terminals: cached for 12 hours, one shared request
// per pair, the requests of every caller in one queue.
import { isRecord } from '../frame/outsideData';
import { readStoredJson, storeJson } from '../frame/webStorage';
import { fetchUexMarketData } from './tradeMarketClient';

export const terminalDistancesKey = 'keldra:terminal-distances:v1';

export const invalidRouteDistance = 'UEX returned an invalid route distance.';

// Distances between terminals (Gm), by "<originId>-<destinationId>".
interface TerminalDistanceEntry {
  distance: number;
  // ms since the epoch
  fetchedAt: number;
}

const distanceLifetimeMs = 43_200_000;
const distancesKept = 500;

const entryTime = (entry: unknown) => (isRecord(entry) && typeof entry.fetchedAt === 'number' ? entry.fetchedAt : Number.NEGATIVE_INFINITY);
const maxRunningLookups = 4;
const attempts = 3;
const retryStepMs = 350;

const pendingLookups = new Map<string, Promise<number>>();
const waitingJobs: (() => void)[] = [];
let runningJobs = 0;

function readDistances(): Record<string, unknown> {
  const stored = readStoredJson(terminalDistancesKey);
  return isRecord(stored) ? stored : {};
}

function cachedDistance(key: string, now: number): number | null {
  const entry = readDistances()[key];
  if (!isRecord(entry) || typeof entry.distance !== 'number' || typeof entry.fetchedAt !== 'number') return null;
  return now - entry.fetchedAt < distanceLifetimeMs ? entry.distance : null;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// A number, or a wholly numeric text; anything else (null, missing) is no distance.
function readDistance(data: unknown): number {
  const value = isRecord(data) ? data.distance : undefined;
  const distance = typeof value === 'number' || (typeof value === 'string' && value.trim()) ? Number(value) : Number.NaN;
  if (!Number.isFinite(distance) || distance < 0) throw new Error(invalidRouteDistance);
  return distance;
}

async function fetchDistanceWithRetries(path: string): Promise<unknown> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await fetchUexMarketData(path);
    } catch (failure) {
      if (attempt >= attempts) throw failure;
      await sleep(attempt * retryStepMs);
    }
  }
}

// Runs the job when one of the slots is free; the job keeps its slot to the end.
function queued<T>(job: () => Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    waitingJobs.push(() => {
      runningJobs += 1;
      job()
        .then(resolve, reject)
        .finally(() => {
          runningJobs -= 1;
          startWaitingJobs();
        });
    });
    startWaitingJobs();
  });
}

function startWaitingJobs(): void {
  while (runningJobs < maxRunningLookups && waitingJobs.length > 0) waitingJobs.shift()!();
}

async function lookUpDistance(key: string, path: string): Promise<number> {
  const distance = readDistance(await fetchDistanceWithRetries(path));
  // read again: other lookups may have stored entries meanwhile; only the
  // newest are kept, so the record does not grow with every pair ever asked for
  const kept = Object.entries(readDistances())
    .filter(([other]) => other !== key)
    .sort(([, a], [, b]) => entryTime(b) - entryTime(a))
    .slice(0, distancesKept - 1);
  const distances: Record<string, unknown> = Object.fromEntries(kept);
  distances[key] = { distance, fetchedAt: Date.now() } satisfies TerminalDistanceEntry;
  storeJson(terminalDistancesKey, distances);
  return distance;
}

// The distance in Gm from one terminal to another: from the 12-hour cache, else
// one shared request per pair, at most 4 at a time, tried up to 3 times.
export function getTerminalDistance(originId: number, destinationId: number): Promise<number> {
  if (!Number.isSafeInteger(originId) || !Number.isSafeInteger(destinationId)) {
    return Promise.reject(new Error('No route distance for an unknown terminal.'));
  }
  const key = `${originId}-${destinationId}`;
  const cached = cachedDistance(key, Date.now());
  if (cached !== null) return Promise.resolve(cached);
  const pending = pendingLookups.get(key);
  if (pending) return pending;
  const path = `/terminals_distances?id_terminal_origin=${originId}&id_terminal_destination=${destinationId}`;
  const lookup = queued(() => lookUpDistance(key, path)).finally(() => pendingLookups.delete(key));
  pendingLookups.set(key, lookup);
  return lookup;
}
