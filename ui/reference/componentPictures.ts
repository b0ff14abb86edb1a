// Component pictures named by the wiki's item records, kept as data URLs for
// the life of the page. Unlike ship photos they are not queued: a dialog asks
// for one picture at a time.
import { dataUrl } from '../frame/dataUrl';
import { fetchRemote } from '../frame/remote';
import { serviceHost, type ServiceName } from '../frame/services';

export const pictureTimeoutMs = 8_000;

// The picture hosts the browser preview reaches through its own proxy paths.
const previewPictureHosts: readonly (readonly [ServiceName, string])[] = [
  ['itemFinder', '/api/cstone'],
  ['communityWikiMedia', '/api/sc-tools-media'],
];

// The address the browser preview asks for: a known picture host's proxy path
// with the address's path and query, else the address itself.
function previewPictureUrl(address: string): string {
  const url = new URL(address);
  const route = previewPictureHosts.find(([service]) => serviceHost(service) === url.hostname);
  return route ? route[1] + url.pathname + url.search : address;
}

const pictureCache = new Map<string, Promise<string>>();

async function downloadPicture(address: string): Promise<string> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), pictureTimeoutMs);
  try {
    const response = await fetchRemote(address, previewPictureUrl(address), abort.signal);
    if (!response.ok) throw new Error(`Component image returned ${response.status}.`);
    const mediaType = (response.headers.get('content-type') ?? '').split(';')[0].trim() || 'image/png';
    return dataUrl(mediaType, new Uint8Array(await response.arrayBuffer()));
  } finally {
    clearTimeout(timer);
  }
}

// The picture as a data URL, downloaded once however many callers ask; a
// failed download leaves the cache, so a later call tries again.
export function loadComponentPicture(address: string): Promise<string> {
  const cached = pictureCache.get(address);
  if (cached) return cached;
  const pending = downloadPicture(address);
  pictureCache.set(address, pending);
  pending.catch(() => {
    if (pictureCache.get(address) === pending) pictureCache.delete(address);
  });
  return pending;
}
