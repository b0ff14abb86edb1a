import { describe, expect, it } from 'vitest';
import type { OrganizationMember } from './organizationParsers';
import {
  mergeBySid,
  mergeMembers,
  rankOptions,
  readFavorites,
  relativeAge,
  shownMembers,
  shownOrganizations,
  toggleFavorite,
  yesNoText,
} from './organizationRows';
import { testOrganization } from './testOrganizations';

const org = (sid: string, memberCount: number, name = sid) => testOrganization(sid, { name, memberCount });

const member = (handle: string, rank: string, affiliation: 'Main' | 'Affiliate', roles: string[] = []): OrganizationMember => ({
  handle,
  avatarUrl: null,
  rank,
  roles,
  affiliation,
  profileUrl: `https://robertsspaceindustries.com/citizens/${handle}`,
});

describe('shown organizations', () => {
  const rows = [org('A', 200), org('B', 201), org('C', 0), org('D', 10), org('E', 11), org('F', 51, 'beta'), org('G', 51, 'Alpha')];
  it.each([
    ['all', ['B', 'A', 'G', 'F', 'E', 'D', 'C']],
    ['201+', ['B']],
    ['51-200', ['A', 'G', 'F']],
    ['11-50', ['E']],
    ['1-10', ['D']],
    ['no such range', ['B', 'A', 'G', 'F', 'E', 'D', 'C']],
  ])('range %s → %o (most members first, ties by name)', (range, sids) => {
    expect(shownOrganizations(rows, range).map((row) => row.sid)).toEqual(sids);
  });
});

describe('favourites and merges', () => {
  it('merges a later page by SID in place and appends new SIDs', () => {
    const merged = mergeBySid([org('A', 5), org('B', 4)], [org('C', 3), org('A', 9, 'Renamed')]);
    expect(merged.map((row) => [row.sid, row.name, row.memberCount])).toEqual([
      ['A', 'Renamed', 9],
      ['B', 'B', 4],
      ['C', 'C', 3],
    ]);
  });

  it('saves in order, removes on a second toggle and drops stored entries without a text sid and name', () => {
    let saved = toggleFavorite([], org('SMALL', 3));
    saved = toggleFavorite(saved, org('BIG', 300));
    saved = toggleFavorite(saved, org('TIE', 3, 'Alpha'));
    expect(saved.map((row) => row.sid)).toEqual(['BIG', 'TIE', 'SMALL']);
    expect(toggleFavorite(saved, org('BIG', 1)).map((row) => row.sid)).toEqual(['TIE', 'SMALL']);
    expect(readFavorites([org('OK', 1), { sid: 'NONAME' }, { sid: 7, name: 'Seven' }, null, 'text', { sid: '', name: 'x' }]).map((row) => row.sid)).toEqual([
      'OK',
    ]);
  });

  it('merges member pages by handle without regard to case', () => {
    const merged = mergeMembers([member('Alice', 'Recruit', 'Main'), member('Bob', 'Officer', 'Main')], [member('alice', 'Officer', 'Affiliate'), member('Cy', 'Recruit', 'Main')]);
    expect(merged.map((m) => [m.handle, m.rank])).toEqual([
      ['alice', 'Officer'],
      ['Bob', 'Officer'],
      ['Cy', 'Recruit'],
    ]);
  });
});

describe('shown members', () => {
  const members = [
    member('zed', 'Recruit', 'Main', ['Pilot']),
    member('Amy', 'Officer', 'Affiliate', ['Trader', 'Scout']),
    member('bo', 'Officer', 'Main'),
    member('Cal', 'Director', 'Affiliate', ['Pilot']),
  ];
  const all = { search: '', affiliation: 'all', rank: 'all', sort: 'handle' };
  it.each([
    ['sort by handle', all, ['Amy', 'bo', 'Cal', 'zed']],
    ['sort by rank, then handle', { ...all, sort: 'rank' }, ['Cal', 'Amy', 'bo', 'zed']],
    ['sort by affiliation, then handle', { ...all, sort: 'affiliation' }, ['Amy', 'Cal', 'bo', 'zed']],
    ['search a role', { ...all, search: '  PILOT ' }, ['Cal', 'zed']],
    ['search a rank', { ...all, search: 'offic' }, ['Amy', 'bo']],
    ['search the handle', { ...all, search: 'ze' }, ['zed']],
    ['exact affiliation', { ...all, affiliation: 'Main' }, ['bo', 'zed']],
    ['exact rank', { ...all, rank: 'Officer' }, ['Amy', 'bo']],
    ['a rank that only contains the text', { ...all, rank: 'Office' }, []],
  ])('%s', (_, filters, handles) => {
    expect(shownMembers(members, filters).map((m) => m.handle)).toEqual(handles);
  });

  it('lists the ranks in code-point order', () => {
    expect(rankOptions([...members, member('x', 'admiral', 'Main'), member('y', 'Officer', 'Main')])).toEqual([
      'Director',
      'Officer',
      'Recruit',
      'admiral',
    ]);
  });
});

describe('small texts', () => {
  it.each([
    [true, 'Yes'],
    [false, 'No'],
    [null, 'Not listed'],
  ])('yes/no of %s is %s', (value, text) => {
    expect(yesNoText(value)).toBe(text);
  });

  const now = Date.parse('2026-12-16T12:00:00.000Z');
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    [ago(29_999), 'just now'],
    [ago(30_000), '1m ago'],
    [ago(-120_000), 'just now'],
    [ago(59 * 60_000 + 29_000), '59m ago'],
    [ago(59 * 60_000 + 30_000), '1h ago'],
    [ago(90 * 60_000), '2h ago'],
    [ago(23 * 3_600_000 + 29 * 60_000), '23h ago'],
    [ago(23 * 3_600_000 + 30 * 60_000), '1d ago'],
    [ago(36 * 3_600_000), '2d ago'],
    ['not a time', 'not a time'],
  ])('%s → %s', (time, text) => {
    expect(relativeAge(time, now)).toBe(text);
  });
});
