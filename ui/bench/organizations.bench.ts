// @vitest-environment node
// The member roster's work per keystroke over a large loaded roster. Run by hand:
// `npx vitest bench --run bench/organizations` in ui/ (aim: under 16 ms a keystroke).
import { bench, describe } from 'vitest';
import { filterRoster, orderedRoster, type MemberFilters } from '../community/organizationRows';
import { testMember } from '../community/testOrganizations';

const ranks = ['Recruit', 'Member', 'Officer', 'Director', 'Founder', 'Not public'];
const roles = ['Pilot', 'Trader', 'Scout', 'Medic', 'Engineer', 'Recruiter'];
const members = Array.from({ length: 10_000 }, (_, i) =>
  testMember(`Citizen_${(i * 7919) % 10_000}`, {
    rank: ranks[i % ranks.length],
    roles: [roles[i % roles.length], roles[(i * 3) % roles.length]],
    affiliation: i % 4 ? 'Main' : 'Affiliate',
  }),
);

const all: MemberFilters = { search: '', affiliation: 'all', rank: 'all', sort: 'handle' };

const rosters = Object.fromEntries(['handle', 'rank', 'affiliation'].map((sort) => [sort, orderedRoster(members, sort)]));

describe('one keystroke over 10,000 loaded members (aim: under 16 ms)', () => {
  for (const sort of ['handle', 'rank', 'affiliation']) {
    bench(`search "pilot", sort ${sort}`, () => {
      filterRoster(rosters[sort], { ...all, search: 'pilot', sort });
    });
  }
  bench('no search (every member shown)', () => {
    filterRoster(rosters.handle, all);
  });
  bench('search "citizen_1", Main only, rank Officer', () => {
    filterRoster(rosters.rank, { search: 'citizen_1', affiliation: 'Main', rank: 'Officer', sort: 'rank' });
  });
});

// Once per loaded page or change of sort, not per keystroke.
describe('ordering 10,000 loaded members', () => {
  for (const sort of ['handle', 'rank', 'affiliation']) {
    bench(`sort ${sort}`, () => {
      orderedRoster(members, sort);
    });
  }
});
