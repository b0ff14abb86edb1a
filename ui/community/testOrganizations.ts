// Test helpers of the Organizations view: records, and answers the test
// settles itself one by one.
import type { OrganizationDetail, OrganizationMember, OrganizationSummary } from './organizationParsers';

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (failure: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (failure: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export function testOrganization(sid: string, fields: Partial<OrganizationSummary> = {}): OrganizationSummary {
  return {
    sid,
    name: `Org ${sid}`,
    logoUrl: null,
    archetype: 'Corporation',
    language: 'English',
    commitment: 'Regular',
    recruiting: true,
    rolePlay: null,
    memberCount: 10,
    url: `https://robertsspaceindustries.com/en/orgs/${sid}`,
    ...fields,
  };
}

export function testDetail(sid: string, fields: Partial<OrganizationDetail> = {}): OrganizationDetail {
  return {
    sid,
    name: `Org ${sid}`,
    logoUrl: null,
    bannerUrl: null,
    coverUrl: null,
    archetype: 'Corporation',
    language: '',
    commitment: 'Regular',
    recruiting: null,
    rolePlay: null,
    memberCount: 10,
    activities: [],
    description: '',
    history: '',
    manifesto: '',
    charter: '',
    url: `https://robertsspaceindustries.com/en/orgs/${sid}`,
    ...fields,
  };
}

export function testMember(handle: string, fields: Partial<OrganizationMember> = {}): OrganizationMember {
  return {
    handle,
    avatarUrl: null,
    rank: 'Recruit',
    roles: [],
    affiliation: 'Main',
    profileUrl: `https://robertsspaceindustries.com/citizens/${handle}`,
    ...fields,
  };
}
