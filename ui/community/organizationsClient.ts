// Requests of the publisher's organisation directory, the exact-SID match put
// first, and the two web-storage caches: the last first page of results and
// organisation details for a day.
import { isRecord, readText } from '../frame/outsideData';
import { fetchRemote } from '../frame/remote';
import { serviceUrl } from '../frame/services';
import { readStoredJson, storeJson } from '../frame/webStorage';
import {
  parseOrganizationMembers,
  parseOrganizationPage,
  parseOrganizationSearch,
  type OrganizationDetail,
  type OrganizationFilters,
  type OrganizationMembersPage,
  type OrganizationSearchResult,
} from './organizationParsers';

const searchCacheKey = 'keldra.organizations.search.v1';
const detailsCacheKey = 'keldra.organizations.details.v1';
const detailLifetimeMs = 86_400_000;
const keptDetails = 20;

interface DetailEntry {
  savedAt: string;
  detail: OrganizationDetail;
}

export async function fetchOrganizationPage(path: string): Promise<string> {
  const response = await fetchRemote(serviceUrl('publisherSite', path), '/api/rsi-organizations' + path);
  if (response.status === 404) throw new Error('That public RSI organization could not be found.');
  if (!response.ok) throw new Error(`RSI organization data returned ${response.status}.`);
  return response.text();
}

export function normalizeSid(text: string): string {
  return text.trim().toUpperCase().replace(/[^A-Z0-9_-]/g, '');
}

function listingPath(filters: OrganizationFilters, page: number): string {
  const query = new URLSearchParams({ page: String(page), sort: 'size_desc' });
  const search = filters.search.trim();
  if (search) query.append('search', search);
  const filterKeys: [keyof OrganizationFilters, string][] = [
    ['archetype', 'model[]'],
    ['commitment', 'commitment[]'],
    ['recruiting', 'recruiting[]'],
    ['rolePlay', 'roleplay[]'],
  ];
  for (const [field, key] of filterKeys) {
    if (filters[field] !== 'all') query.append(key, filters[field]);
  }
  return '/en/community/orgs/listing?' + query.toString();
}

function orgPath(sid: string): string {
  return '/en/orgs/' + encodeURIComponent(sid);
}



function hasSidAndName(value: unknown): boolean {
  return isRecord(value) && readText(value.sid) !== '' && readText(value.name) !== '';
}

export function getCachedOrganizationSearch(): OrganizationSearchResult | null {
  const stored = readStoredJson(searchCacheKey);
  if (!isRecord(stored)) return null;
  const { fetchedAt, page, organizations, hasMore } = stored;
  if (typeof fetchedAt !== 'string' || typeof page !== 'number' || !Array.isArray(organizations) || typeof hasMore !== 'boolean') {
    return null;
  }
  return { fetchedAt, page, organizations: organizations.filter(hasSidAndName), hasMore };
}

function savedTime(entry: unknown): number {
  if (!isRecord(entry) || typeof entry.savedAt !== 'string') return Number.NaN;
  return Date.parse(entry.savedAt);
}

// The readable entries of the details cache; anything else counts as absent.
function readDetails(): Map<string, DetailEntry> {
  const stored = readStoredJson(detailsCacheKey);
  const entries = new Map<string, DetailEntry>();
  if (!isRecord(stored)) return entries;
  for (const [sid, entry] of Object.entries(stored)) {
    if (Number.isFinite(savedTime(entry)) && hasSidAndName((entry as DetailEntry).detail)) entries.set(sid, entry as DetailEntry);
  }
  return entries;
}

function saveDetail(sid: string, detail: OrganizationDetail): void {
  const entries = readDetails();
  entries.set(sid, { savedAt: new Date().toISOString(), detail });
  // Sorted by time saved: an object's own key order puts all-digit SIDs first.
  const newest = [...entries].sort(([, a], [, b]) => savedTime(b) - savedTime(a)).slice(0, keptDetails);
  storeJson(detailsCacheKey, Object.fromEntries(newest));
}

export async function loadOrganization(sid: string): Promise<OrganizationDetail> {
  const key = normalizeSid(sid);
  const cached = readDetails().get(key);
  if (cached && Date.now() - savedTime(cached) < detailLifetimeMs) return cached.detail;
  const detail = parseOrganizationPage(await fetchOrganizationPage(orgPath(key)), key);
  saveDetail(key, detail);
  return detail;
}

export async function loadOrganizationMembers(sid: string, page = 1): Promise<OrganizationMembersPage> {
  const html = await fetchOrganizationPage(`${orgPath(normalizeSid(sid))}/members?page=${page}`);
  return parseOrganizationMembers(html, page);
}

// A search of nothing but 2 to 10 SID characters on the first page.
function exactSid(filters: OrganizationFilters, page: number): string | null {
  const sid = normalizeSid(filters.search);
  return page === 1 && sid === filters.search.trim().toUpperCase() && /^[A-Z0-9_-]{2,10}$/.test(sid) ? sid : null;
}

export async function searchOrganizations(filters: OrganizationFilters, page = 1): Promise<OrganizationSearchResult> {
  const result = parseOrganizationSearch(await fetchOrganizationPage(listingPath(filters, page)), page);
  const sid = exactSid(filters, page);
  if (sid) {
    const match = result.organizations.findIndex((row) => row.sid === sid);
    if (match >= 0) {
      const [row] = result.organizations.splice(match, 1);
      result.organizations.unshift(row);
    } else {
      try {
        result.organizations.unshift(await loadOrganization(sid));
      } catch {
        // the page stands without the exact match
      }
    }
  }
  if (page === 1) storeJson(searchCacheKey, result);
  return result;
}
