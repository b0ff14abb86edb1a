// What the Organizations view and its dialog list: the shown directory rows,
// favourites, page merges, the shown members, and their small texts.
import { isRecord, readNumber, readText } from '../frame/outsideData';
import type { OrganizationDetail, OrganizationMember, OrganizationSummary } from './organizationParsers';

export type OrganizationRow = OrganizationSummary | OrganizationDetail;

export type MemberRange = 'all' | '1-10' | '11-50' | '51-200' | '201+';

const memberRanges: Readonly<Record<MemberRange, (count: number) => boolean>> = {
  all: () => true,
  '1-10': (count) => count >= 1 && count <= 10,
  '11-50': (count) => count >= 11 && count <= 50,
  '51-200': (count) => count >= 51 && count <= 200,
  '201+': (count) => count >= 201,
};

let collator: Intl.Collator | undefined;
const compareTexts = (a: string, b: string) => (collator ??= new Intl.Collator()).compare(a, b);

const byMembersThenName = (a: OrganizationRow, b: OrganizationRow) =>
  readNumber(b.memberCount) - readNumber(a.memberCount) || compareTexts(readText(a.name), readText(b.name));

// The rows in the member range, most members first, ties by name. An unknown
// range (a stored value of an older page) reads as "all".
export function shownOrganizations(rows: readonly OrganizationRow[], range: string): OrganizationRow[] {
  const inRange = memberRanges[range as MemberRange] ?? memberRanges.all;
  return rows.filter((row) => inRange(readNumber(row.memberCount))).sort(byMembersThenName);
}

// A later page merged into what is loaded: a known key keeps its place and
// takes the new record, new keys follow in the page's order.
function mergeByKey<T>(held: readonly T[], page: readonly T[], keyOf: (item: T) => string): T[] {
  const merged = [...held];
  const places = new Map(merged.map((item, index) => [keyOf(item), index]));
  for (const item of page) {
    const key = keyOf(item);
    const place = places.get(key);
    if (place === undefined) {
      places.set(key, merged.length);
      merged.push(item);
    } else {
      merged[place] = item;
    }
  }
  return merged;
}

export function mergeBySid(held: readonly OrganizationRow[], page: readonly OrganizationRow[]): OrganizationRow[] {
  return mergeByKey(held, page, (row) => row.sid);
}

// The stored favourites that read as rows: a text `sid` and `name` each.
export function readFavorites(stored: readonly unknown[]): OrganizationRow[] {
  return stored.filter(
    (entry): entry is OrganizationRow => isRecord(entry) && readText(entry.sid) !== '' && readText(entry.name) !== '',
  );
}

// Saving a saved row removes it; else it joins, most members first, then by name.
export function toggleFavorite(favorites: readonly OrganizationRow[], row: OrganizationRow): OrganizationRow[] {
  if (favorites.some((saved) => saved.sid === row.sid)) return favorites.filter((saved) => saved.sid !== row.sid);
  return [...favorites, row].sort(byMembersThenName);
}

export function yesNoText(value: boolean | null | undefined): string {
  if (value === true) return 'Yes';
  if (value === false) return 'No';
  return 'Not listed';
}

// "just now", "<m>m ago", "<h>h ago", "<d>d ago"; a time that does not read
// shows as written.
export function relativeAge(time: string, now = Date.now()): string {
  const then = Date.parse(time);
  if (Number.isNaN(then)) return time;
  const minutes = Math.max(0, Math.round((now - then) / 60_000));
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.round(hours / 24)}d ago`;
}

export type MemberSort = 'handle' | 'rank' | 'affiliation';

export interface MemberFilters {
  search: string;
  affiliation: string;
  rank: string;
  sort: string;
}

const memberSorts: Readonly<Record<MemberSort, (a: OrganizationMember, b: OrganizationMember) => number>> = {
  handle: (a, b) => compareTexts(a.handle, b.handle),
  rank: (a, b) => compareTexts(a.rank, b.rank) || compareTexts(a.handle, b.handle),
  affiliation: (a, b) => compareTexts(a.affiliation, b.affiliation) || compareTexts(a.handle, b.handle),
};

// The loaded members in the chosen order, each with its search text, made
// once per page or sort so a keystroke only filters.
export interface RosterEntry {
  member: OrganizationMember;
  text: string;
}

export function orderedRoster(members: readonly OrganizationMember[], sort: string): RosterEntry[] {
  const order = memberSorts[sort as MemberSort] ?? memberSorts.handle;
  return [...members]
    .sort(order)
    .map((member) => ({ member, text: `${member.handle} ${member.rank} ${member.roles.join(' ')}`.toLowerCase() }));
}

// The members that pass the search over handle, rank and roles and the exact
// affiliation and rank filters, in the roster's order.
export function filterRoster(roster: readonly RosterEntry[], filters: MemberFilters): OrganizationMember[] {
  const search = filters.search.trim().toLowerCase();
  const shown: OrganizationMember[] = [];
  for (const { member, text } of roster) {
    if (search && !text.includes(search)) continue;
    if (filters.affiliation !== 'all' && member.affiliation !== filters.affiliation) continue;
    if (filters.rank !== 'all' && member.rank !== filters.rank) continue;
    shown.push(member);
  }
  return shown;
}

export function shownMembers(members: readonly OrganizationMember[], filters: MemberFilters): OrganizationMember[] {
  return filterRoster(orderedRoster(members, filters.sort), filters);
}

// A later member page merged by handle, compared without regard to case.
export function mergeMembers(held: readonly OrganizationMember[], page: readonly OrganizationMember[]): OrganizationMember[] {
  return mergeByKey(held, page, (member) => member.handle.toLowerCase());
}

// The distinct ranks of the loaded members in plain code-point order.
export function rankOptions(members: readonly OrganizationMember[]): string[] {
  return [...new Set(members.map((member) => member.rank))].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}
