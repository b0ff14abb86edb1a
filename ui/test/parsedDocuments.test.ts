import { describe, expect, it } from 'vitest';
import { parseCitizenProfile } from '../community/citizenProfileClient';
import { parseOrganizationMembers, parseOrganizationPage, parseOrganizationSearch } from '../community/organizationParsers';
import { parseAnnouncementsPage, parsePatchNoteBody } from '../news/forumClient';
import { extractArticleText, parseNewsListPage } from '../news/newsClient';
import { parseStatusFeed, parseStatusPage } from '../news/statusClient';
import { briefingText } from '../reference/MissionDetails';
import { descriptionText } from '../trading/playerMarketplaceClient';
import { readApiFixture } from './fixtureFetch';
import { elementsLeftInParsedDocuments } from './parsedDocuments';

const orgs = 'rsi-organizations/en';
const forum = 'rsi-spectrum/spectrum/community/SC/forum';
const mission = 'sc-wiki/missions/9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a@version=4.2.0-LIVE.9876543.json';

describe('outside markup read by the page', () => {
  it.each<[string, string, (text: string) => unknown]>([
    // the community pages, read as a view opens
    ['an organisation search', orgs + '/community/orgs/listing@page=1&sort=size_desc.html', (html) => parseOrganizationSearch(html, 1)],
    ['an organisation', orgs + '/orgs/ABCD/_index.html', (html) => parseOrganizationPage(html, 'ABCD')],
    ['its members', orgs + '/orgs/ABCD/members@page=1.html', (html) => parseOrganizationMembers(html, 1)],
    ['a citizen', 'rsi-citizens/en/citizens/Test_Pilot.html', (html) => parseCitizenProfile(html, 'Test_Pilot')],
    // the feeds, read at every refresh
    ['announcements', forum + '/1/_index.html', parseAnnouncementsPage],
    ['a patch note', forum + '/190048/thread/star-citizen-alpha-4-2-1-ptu-hotfix.html', parsePatchNoteBody],
    ['the status feed', '../hosts/status.robertsspaceindustries.com/index.xml', parseStatusFeed],
    ['the status page', '../hosts/status.robertsspaceindustries.com/_index.html', parseStatusPage],
    ['the news list', '../hosts/robertsspaceindustries.com/en/comm-link/rss.html', parseNewsListPage],
    ['a news article', 'rsi-comm-link/alexandria/20005/content.html', extractArticleText],
    // HTML inside the answers of JSON services
    ['a mission briefing', mission, (json) => briefingText(JSON.parse(json).data.description)],
    ['a listing description', 'uex/marketplace_listings.json', (json) => descriptionText(JSON.parse(json).data[0].description)],
  ])('leave no parsed document holding %s', async (_, fixture, parse) => {
    const text = await readApiFixture(fixture);
    const left = elementsLeftInParsedDocuments(() => parse(text));
    expect(left.length).toBeGreaterThan(0);
    expect(left).toEqual(left.map(() => 0));
  });
});
