import { describe, expect, it } from 'vitest';
import { readApiFixture } from '../test/fixtureFetch';
import { elementsLeftInParsedDocuments } from '../test/parsedDocuments';
import { parseCitizenProfile } from './citizenProfileClient';
import { parseOrganizationMembers, parseOrganizationPage, parseOrganizationSearch } from './organizationParsers';

const orgs = 'rsi-organizations/en';

describe('the community pages read as a view opens', () => {
  it.each([
    ['an organisation search', orgs + '/community/orgs/listing@page=1&sort=size_desc.html', (html: string) => parseOrganizationSearch(html, 1)],
    ['an organisation', orgs + '/orgs/ABCD/_index.html', (html: string) => parseOrganizationPage(html, 'ABCD')],
    ['its members', orgs + '/orgs/ABCD/members@page=1.html', (html: string) => parseOrganizationMembers(html, 1)],
    ['a citizen', 'rsi-citizens/en/citizens/Test_Pilot.html', (html: string) => parseCitizenProfile(html, 'Test_Pilot')],
  ])('leave no parsed document holding %s', async (_, fixture, parse) => {
    const html = await readApiFixture(fixture);
    const left = elementsLeftInParsedDocuments(() => parse(html));
    expect(left.length).toBeGreaterThan(0);
    expect(left).toEqual(left.map(() => 0));
  });
});
