import { describe, expect, it } from 'vitest';
import { previewProxyRoutes, previewTarget } from './previewProxy';
import { serviceUrl } from './services';

describe('previewTarget', () => {
  // The path a client asks in the browser preview, and the outside address the
  // desktop program fetches for it.
  it.each([
    ['/api/uex/vehicles', 'https://api.uexcorp.space/2.0/vehicles'],
    ['/api/uex/items?id_category=4', 'https://api.uexcorp.space/2.0/items?id_category=4'],
    ['/api/uex-assets/vehicles/photos/1.jpg', 'https://assets.uexcorp.space/vehicles/photos/1.jpg'],
    ['/api/rsi-media/a1/store_slideshow_large.jpg', 'https://media.robertsspaceindustries.com/a1/store_slideshow_large.jpg'],
    ['/api/sc-wiki/vehicles/aurora?include=ports,components', 'https://api.star-citizen.wiki/api/vehicles/aurora?include=ports,components'],
    ['/api/cstone/images/x.png', 'https://finder.cstone.space/images/x.png'],
    ['/api/sc-tools-media/a/b.png', 'https://media.starcitizen.tools/a/b.png'],
    ['/api/rsi-spectrum/spectrum/community/SC/forum/1?page=2', 'https://robertsspaceindustries.com/spectrum/community/SC/forum/1?page=2'],
    ['/api/rsi-patch-notes', 'https://robertsspaceindustries.com/spectrum/community/SC/forum/190048'],
    ['/api/rsi-news', 'https://robertsspaceindustries.com/en/comm-link/rss'],
    ['/api/rsi-news?page=3', 'https://robertsspaceindustries.com/en/comm-link/rss?page=3'],
    ['/api/rsi-comm-link/en/comm-link/transmission/1-a', 'https://robertsspaceindustries.com/en/comm-link/transmission/1-a'],
    ['/api/rsi-status', 'https://status.robertsspaceindustries.com/index.xml'],
    ['/api/rsi-status-page', 'https://status.robertsspaceindustries.com/'],
    ['/api/rsi-guides/api/v2/help_center/en-us/categories/1/articles.json?per_page=100', 'https://support.robertsspaceindustries.com/api/v2/help_center/en-us/categories/1/articles.json?per_page=100'],
    ['/api/rsi-citizens/en/citizens/Some%20One', 'https://robertsspaceindustries.com/en/citizens/Some%20One'],
    ['/api/rsi-organizations/en/orgs/KELDRA', 'https://robertsspaceindustries.com/en/orgs/KELDRA'],
  ])('%s stands for %s', (path, address) => {
    expect(previewTarget(path)).toBe(address);
  });

  it('takes a prefix only whole', () => {
    expect(previewTarget('/api/uexcorp')).toBeNull();
    expect(previewTarget('/api/rsi-statuses')).toBeNull();
    expect(previewTarget('/api/other/x')).toBeNull();
    expect(previewTarget('/index.html')).toBeNull();
  });

  it('covers the fifteen proxy paths', () => {
    expect(previewProxyRoutes).toHaveLength(15);
  });
});

describe('serviceUrl', () => {
  it('builds addresses from the shared host table, with the base path', () => {
    expect(serviceUrl('tradeDataApi', '/commodities')).toBe('https://api.uexcorp.space/2.0/commodities');
    expect(serviceUrl('wikiSite', '/')).toBe('https://star-citizen.wiki/');
  });

  it('gives no address for a service whose host is not known', () => {
    expect(serviceUrl('communityMarketplace', '/')).toBe('');
  });
});
