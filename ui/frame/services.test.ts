import { afterEach, describe, expect, it, vi } from 'vitest';
import { safeOutsideUrl, serviceHostUrl, serviceHosts, serviceRoot, serviceUrl } from './services';

afterEach(() => {
  vi.unstubAllEnvs();
  vi.resetModules();
});

describe('service addresses', () => {
  it('gives the https root of a service without its base path, "" for an unknown host', () => {
    expect(serviceRoot('tradeDataApi')).toBe('https://api.uexcorp.space');
    expect(serviceUrl('tradeDataApi', '/vehicles/')).toBe('https://api.uexcorp.space/2.0/vehicles/');
    expect(serviceRoot('communityMarketplace')).toBe('');
  });

  it('keeps the https root in the browser-test build, where addresses are fake-host paths', async () => {
    vi.stubEnv('MODE', 'fake-services');
    vi.resetModules();
    const fake = await import('./services');
    expect(fake.serviceUrl('wikiApi', '/vehicles/x')).toBe('/fake-hosts/api.star-citizen.wiki/api/vehicles/x');
    expect(fake.serviceRoot('wikiApi')).toBe('https://api.star-citizen.wiki');
    expect(fake.serviceHostUrl('videoHosts', 1, '/results')).toBe('/fake-hosts/www.youtube.com/results');
  });

  it('addresses one host of a service with several', () => {
    expect(serviceHosts('videoHosts')[1]).toBe('www.youtube.com');
    expect(serviceHostUrl('videoHosts', 1, '/results?search_query=a')).toBe('https://www.youtube.com/results?search_query=a');
    expect(serviceHostUrl('videoHosts', 99, '/results')).toBe('');
  });
});

describe('safeOutsideUrl', () => {
  const base = 'https://robertsspaceindustries.com/comm-link/transmission/1';
  it.each<[string, unknown, string | undefined, string | null]>([
    ['https', 'https://assets.uexcorp.space/ships/1.jpg', undefined, 'https://assets.uexcorp.space/ships/1.jpg'],
    ['http, blanks trimmed', '  http://example.com/a b  ', undefined, 'http://example.com/a b'],
    ['upper-case scheme', 'HTTPS://Example.com/X', undefined, 'HTTPS://Example.com/X'],
    ['javascript:', 'javascript:alert(1)', undefined, null],
    ['javascript: with a base', ' JavaScript:alert(1)', base, null],
    ['data:', 'data:image/png;base64,AAAA', base, null],
    ['mailto:', 'mailto:a@example.com', undefined, null],
    ['relative without a base', '/media/a.jpg', undefined, null],
    ['relative with a base', '../media/a.jpg', base, 'https://robertsspaceindustries.com/comm-link/media/a.jpg'],
    ['scheme-relative with a base', '//cdn.example/a.jpg', base, 'https://cdn.example/a.jpg'],
    ['relative with an empty base', 'a.jpg', '', null],
    ['empty', '', base, null],
    ['blank', '   ', base, null],
    ['a number', 42, base, null],
    ['null', null, undefined, null],
    ['an object', { href: 'https://example.com/' }, undefined, null],
  ])('%s', (_name, text, baseUrl, expected) => {
    expect(safeOutsideUrl(text, baseUrl)).toBe(expected);
  });
});
