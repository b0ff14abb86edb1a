// Ship photos of the trade-data service (on its picture host or the
// publisher's media host), downloaded a few at a time and kept as data URLs
// for the life of the page.
import { dataUrl } from '../frame/dataUrl';
import { fetchRemote } from '../frame/remote';
import { serviceHost } from '../frame/services';

export const photoTimeoutMs = 8_000;

export interface DownloadQueue {
  // Runs the download when a place is free; settles as it does.
  add<T>(download: () => Promise<T>): Promise<T>;
  readonly running: number;
  readonly waiting: number;
}

// First in, first out, at most `limit` at once; a place that frees up is
// filled again `pauseMs` later.
export function downloadQueue(limit: number, pauseMs: number): DownloadQueue {
  const waiting: (() => void)[] = [];
  let running = 0;
  const startWaiting = () => {
    while (running < limit && waiting.length > 0) {
      running += 1;
      waiting.shift()!();
    }
  };
  return {
    add<T>(download: () => Promise<T>): Promise<T> {
      return new Promise<T>((resolve, reject) => {
        waiting.push(() => {
          new Promise<T>((run) => run(download()))
            .then(resolve, reject)
            .finally(() => {
              running -= 1;
              setTimeout(startWaiting, pauseMs);
            });
        });
        startWaiting();
      });
    },
    get running() {
      return running;
    },
    get waiting() {
      return waiting.length;
    },
  };
}

export const shipPhotoQueue = downloadQueue(4, 40);

const photoCache = new Map<string, Promise<string>>();

async function downloadShipPhoto(address: string): Promise<string> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), photoTimeoutMs);
  try {
    const url = new URL(address);
    // the service's own photos, or the publisher's that its url_photos name
    const previewUrl = (url.hostname === serviceHost('publisherMedia') ? '/api/rsi-media' : '/api/uex-assets') + url.pathname;
    const response = await fetchRemote(address, previewUrl, abort.signal);
    if (!response.ok) throw new Error(`Ship image returned ${response.status}.`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    return dataUrl(/\.png$/i.test(address) ? 'image/png' : 'image/jpeg', bytes);
  } finally {
    clearTimeout(timer);
  }
}

// A picture carried in the program ("/ships/…") as it is; an outside photo as
// a data URL, downloaded once however many callers ask. A failed download
// leaves the cache, so a later call tries again.
export function loadShipPhoto(address: string): Promise<string> {
  if (address.startsWith('/')) return Promise.resolve(address);
  const cached = photoCache.get(address);
  if (cached) return cached;
  const pending = shipPhotoQueue.add(() => downloadShipPhoto(address));
  photoCache.set(address, pending);
  pending.catch(() => {
    if (photoCache.get(address) === pending) photoCache.delete(address);
  });
  return pending;
}
