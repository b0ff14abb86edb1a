import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { removeFakeBridge } from '../test/fakeBridge';
import { parseOrganizationPage, parseOrganizationSearch, type OrganizationFilters } from './organizationParsers';
import {
  getCachedOrganizationSearch,
  loadOrganization,
  loadOrganizationMembers,
  normalizeSid,
  searchOrganizations,
} from './organizationsClient';
import { bridgeAddresses, bridgeAnswering, editedPage, fixturePage, requestedPaths, stubFetch } from './testPages';

const listing = fixturePage('rsi-organizations/en/community/orgs/listing@page=1&sort=size_desc.html');
const orgPage = fixturePage('rsi-organizations/en/orgs/TST/_index.html');
const searchKey = 'keldra.organizations.search.v1';
const detailsKey = 'keldra.organizations.details.v1';
const listingPath = '/api/rsi-organizations/en/community/orgs/listing';
const noFilters: OrganizationFilters = { search: '', archetype: 'all', commitment: 'all', recruiting: 'all', rolePlay: 'all' };
const hour = 3_600_000;
const start = Date.parse('2026-03-01T12:00:00.000Z');

const stored = (key: string): unknown => JSON.parse(localStorage.getItem(key) ?? 'null');
const sids = (result: { organizations: { sid: string }[] }) => result.organizations.map((row) => row.sid);

// An organisation page whose symbol is the SID.
function pageOf(sid: string): string {
  return editedPage(orgPage, (document) => {
    document.querySelector('h1 .symbol')!.textContent = sid;
  });
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(start);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  removeFakeBridge();
});

describe('searchOrganizations', () => {
  it.each<[Partial<OrganizationFilters>, number, string]>([
    [{}, 1, 'page=1&sort=size_desc'],
    [{ search: '   ' }, 2, 'page=2&sort=size_desc'],
    [
      { search: '  red fox ', archetype: 'corp', commitment: 'RE', recruiting: '1', rolePlay: '0' },
      3,
      'page=3&sort=size_desc&search=red+fox&model%5B%5D=corp&commitment%5B%5D=RE&recruiting%5B%5D=1&roleplay%5B%5D=0',
    ],
    [{ search: 'a&b=c', rolePlay: '1' }, 1, 'page=1&sort=size_desc&search=a%26b%3Dc&roleplay%5B%5D=1'],
  ])('asks for the listing of %j, page %i', async (filters, page, query) => {
    const fetch = stubFetch({ '*': { body: listing } });
    await searchOrganizations({ ...noFilters, ...filters }, page);
    expect(requestedPaths(fetch)).toEqual([`${listingPath}?${query}`]);
  });

  it('puts an exact SID on the page first', async () => {
    const fetch = stubFetch({ '*': { body: listing } });
    const result = await searchOrganizations({ ...noFilters, search: ' keld ' });
    expect(sids(result)).toEqual(['KELD', 'TST']);
    expect(requestedPaths(fetch)).toHaveLength(1);
    expect(stored(searchKey)).toEqual(result);
  });

  it('puts an exact SID not on the page first from its organisation page, and caches that', async () => {
    const fetch = stubFetch({ '*': { body: listing }, '/api/rsi-organizations/en/orgs/ABCD': { body: pageOf('ABCD') } });
    const result = await searchOrganizations({ ...noFilters, search: 'abcd' });
    expect(result.organizations[0]).toEqual(parseOrganizationPage(pageOf('ABCD'), 'ABCD'));
    expect(sids(result)).toEqual(['ABCD', 'TST', 'KELD']);
    expect(result.hasMore).toBe(false);
    expect(requestedPaths(fetch).at(-1)).toBe('/api/rsi-organizations/en/orgs/ABCD');
    expect(Object.keys(stored(detailsKey) as object)).toEqual(['ABCD']);
    expect(stored(searchKey)).toEqual(result);
  });

  it('keeps the page as it is when the exact SID has no organisation page', async () => {
    stubFetch({ '*': { body: listing } });
    expect(sids(await searchOrganizations({ ...noFilters, search: 'NOPE' }))).toEqual(['TST', 'KELD']);
  });

  it.each<[string, number]>([
    ['keld', 2],
    ['red fox', 1],
    ['a', 1],
    ['abcdefghijk', 1],
    ['ab!', 1],
  ])('takes no exact-SID step for %j on page %i', async (search, page) => {
    const fetch = stubFetch({ '*': { body: listing } });
    const result = await searchOrganizations({ ...noFilters, search }, page);
    expect(sids(result)).toEqual(['TST', 'KELD']);
    expect(requestedPaths(fetch)).toHaveLength(1);
  });

  it.each<[string, (document: Document) => void, boolean]>([
    ['a listing without cells is an empty result, stored', (document) => document.querySelector('#orgs-search-listing')!.replaceChildren(), true],
    ['a page without the listing fails and keeps the stored result', (document) => document.querySelector('#orgs-search-listing')!.remove(), false],
  ])('%s', async (_case, edit, read) => {
    stubFetch({ '*': { body: listing } });
    const earlier = await searchOrganizations(noFilters);
    vi.setSystemTime(start + hour);
    stubFetch({ '*': { body: editedPage(listing, edit) } });
    const answer = searchOrganizations(noFilters);
    if (read) {
      const empty = await answer;
      expect([empty.organizations, empty.hasMore]).toEqual([[], false]);
      expect(getCachedOrganizationSearch()).toEqual(empty);
    } else {
      await expect(answer).rejects.toThrow('RSI returned unreadable organization data.');
      expect(getCachedOrganizationSearch()).toEqual(earlier);
    }
  });

  it('stores only first pages, and keeps the stored one when a listing is unreadable', async () => {
    stubFetch({ '*': { body: listing } });
    const first = await searchOrganizations(noFilters);
    vi.setSystemTime(start + hour);
    await searchOrganizations(noFilters, 2);
    expect(getCachedOrganizationSearch()).toEqual(first);

    stubFetch({ '*': { body: '<html><body><p>Please sign in</p></body></html>' } });
    await expect(searchOrganizations({ ...noFilters, search: 'tst' })).rejects.toThrow('RSI returned unreadable organization data.');
    expect(getCachedOrganizationSearch()).toEqual(first);
  });
});

describe('getCachedOrganizationSearch', () => {
  const result = parseOrganizationSearch(listing, 1);

  it.each<[string, unknown]>([
    ['not JSON', '{'],
    ['a list', []],
    ['a text page', { ...result, page: '1' }],
    ['no rows', { ...result, organizations: undefined }],
    ['a text more flag', { ...result, hasMore: 'false' }],
    ['no time', { ...result, fetchedAt: null }],
  ])('reads %s as nothing stored', (_name, value) => {
    localStorage.setItem(searchKey, typeof value === 'string' ? value : JSON.stringify(value));
    expect(getCachedOrganizationSearch()).toBeNull();
  });

  it('drops stored rows without a text SID and name', () => {
    const rows = [...result.organizations, { sid: 'X', name: 7 }, { sid: '', name: 'Y' }, null, 'Z'];
    localStorage.setItem(searchKey, JSON.stringify({ ...result, organizations: rows }));
    expect(getCachedOrganizationSearch()).toEqual(result);
  });
});

describe('loadOrganization', () => {
  const detailPath = '/api/rsi-organizations/en/orgs/TST';

  it('serves a detail for 24 hours from its saving', async () => {
    const fetch = stubFetch({ [detailPath]: { body: orgPage } });
    const detail = await loadOrganization(' tst ');
    vi.setSystemTime(start + 23 * hour);
    expect(await loadOrganization('TST')).toEqual(detail);
    expect(requestedPaths(fetch)).toEqual([detailPath]);
    vi.setSystemTime(start + 25 * hour);
    await loadOrganization('TST');
    expect(requestedPaths(fetch)).toEqual([detailPath, detailPath]);
    expect(stored(detailsKey)).toEqual({ TST: { savedAt: new Date(start + 25 * hour).toISOString(), detail } });
  });

  it('keeps the 20 newest by their time of saving, all-digit SIDs among them', async () => {
    const detail = parseOrganizationPage(orgPage, 'TST');
    const entry = (hoursAgo: number) => ({ savedAt: new Date(start - hoursAgo * hour).toISOString(), detail });
    const cache: Record<string, unknown> = { '456': entry(20), '123': entry(0.5) };
    for (let i = 1; i <= 18; i++) cache[`ORG${i}`] = entry(i);
    localStorage.setItem(detailsKey, JSON.stringify(cache));
    stubFetch({ '*': { body: orgPage } });
    await loadOrganization('NEW');
    const kept = Object.keys(stored(detailsKey) as object);
    expect(kept).toHaveLength(20);
    expect(kept).toContain('NEW');
    expect(kept).toContain('123');
    expect(kept).not.toContain('456');
  });

  it.each<[string, unknown]>([
    ['not JSON', '{'],
    ['an unreadable time', { TST: { savedAt: 'yesterday', detail: { sid: 'TST', name: 'Test Org' } } }],
    ['a number time', { TST: { savedAt: start, detail: { sid: 'TST', name: 'Test Org' } } }],
    ['a detail without a name', { TST: { savedAt: new Date(start).toISOString(), detail: { sid: 'TST' } } }],
    ['no detail', { TST: { savedAt: new Date(start).toISOString() } }],
  ])('fetches again over %s and drops it', async (_name, value) => {
    localStorage.setItem(detailsKey, typeof value === 'string' ? value : JSON.stringify(value));
    const fetch = stubFetch({ [detailPath]: { body: orgPage } });
    const detail = await loadOrganization('TST');
    expect(requestedPaths(fetch)).toEqual([detailPath]);
    expect(stored(detailsKey)).toEqual({ TST: { savedAt: new Date(start).toISOString(), detail } });
  });

  it('returns the detail when storage refuses the write', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    stubFetch({ [detailPath]: { body: orgPage } });
    expect((await loadOrganization('TST')).name).toBe('Test Org');
  });

  it.each([
    [404, 'That public RSI organization could not be found.'],
    [500, 'RSI organization data returned 500.'],
  ])('words a %i answer and caches nothing', async (status, message) => {
    stubFetch({ [detailPath]: { status } });
    await expect(loadOrganization('TST')).rejects.toThrow(message);
    expect(localStorage.getItem(detailsKey)).toBeNull();
  });
});

describe('the desktop program', () => {
  it('sends the publisher site\'s https addresses through the bridge', async () => {
    const bridge = bridgeAnswering(listing);
    expect(sids(await searchOrganizations({ ...noFilters, search: 'red fox', archetype: 'pmc' }))).toEqual(['TST', 'KELD']);
    expect((await loadOrganizationMembers(' t.st ', 2)).members).toEqual([]);
    expect(bridgeAddresses(bridge)).toEqual([
      'https://robertsspaceindustries.com/en/community/orgs/listing?page=1&sort=size_desc&search=red+fox&model%5B%5D=pmc',
      'https://robertsspaceindustries.com/en/orgs/TST/members?page=2',
    ]);
  });
});

describe('normalizeSid', () => {
  it('keeps upper-case letters, digits, "_" and "-"', () => {
    expect(normalizeSid('  a.b c_d-9é ')).toBe('ABC_D-9');
  });
});
