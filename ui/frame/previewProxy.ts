// The browser preview's same-origin proxy paths and the outside address each
// stands for. The Vite dev server forwards them (vite.config.ts); the browser
// tests answer them from fixtures instead.
import services from '../../config/services.json' with { type: 'json' };
import type { ServiceName } from './services';

export interface PreviewProxyRoute {
  prefix: string;
  service: ServiceName;
  // Path on the service put before the rest of the request's path and query.
  path: string;
}

const publisher: ServiceName = 'publisherSite';

export const previewProxyRoutes: readonly PreviewProxyRoute[] = [
  { prefix: '/api/uex', service: 'tradeDataApi', path: services.tradeDataApi.base },
  { prefix: '/api/uex-assets', service: 'tradeDataPictures', path: '' },
  { prefix: '/api/rsi-media', service: 'publisherMedia', path: '' },
  { prefix: '/api/sc-wiki', service: 'wikiApi', path: services.wikiApi.base },
  { prefix: '/api/cstone', service: 'itemFinder', path: '' },
  { prefix: '/api/sc-tools-media', service: 'communityWikiMedia', path: '' },
  { prefix: '/api/rsi-spectrum', service: publisher, path: '' },
  { prefix: '/api/rsi-patch-notes', service: publisher, path: '/spectrum/community/SC/forum/190048' },
  { prefix: '/api/rsi-news', service: publisher, path: '/en/comm-link/rss' },
  { prefix: '/api/rsi-comm-link', service: publisher, path: '' },
  { prefix: '/api/rsi-status', service: 'serviceStatus', path: '/index.xml' },
  { prefix: '/api/rsi-status-page', service: 'serviceStatus', path: '' },
  { prefix: '/api/rsi-guides', service: 'helpCentre', path: '' },
  { prefix: '/api/rsi-citizens', service: publisher, path: '' },
  { prefix: '/api/rsi-organizations', service: publisher, path: '' },
];

// A prefix matches only whole: "/api/uex" must not take "/api/uex-assets/…".
export function matchesPrefix(prefix: string, requestPath: string): boolean {
  if (!requestPath.startsWith(prefix)) return false;
  const next = requestPath.charAt(prefix.length);
  return next === '' || next === '/' || next === '?';
}

// The outside address a proxy path stands for, or null when no route takes it.
export function previewTarget(requestPath: string): string | null {
  const route = previewProxyRoutes.find((r) => matchesPrefix(r.prefix, requestPath));
  if (!route) return null;
  const host = services[route.service].host;
  if (!host) return null;
  let rest = route.path + requestPath.slice(route.prefix.length);
  if (!rest.startsWith('/')) rest = `/${rest}`;
  return `https://${host}${rest}`;
}
