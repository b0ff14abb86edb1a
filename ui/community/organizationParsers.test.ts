import { describe, expect, it } from 'vitest';
import {
  parseOrganizationMembers,
  parseOrganizationPage,
  parseOrganizationSearch,
  richTextToPlain,
  type OrganizationDetail,
  type OrganizationSummary,
} from './organizationParsers';
import { editedPage, fixturePage } from './testPages';

const site = 'https://robertsspaceindustries.com';
const listing = fixturePage('rsi-organizations/en/community/orgs/listing@page=1&sort=size_desc.html');
const orgPage = fixturePage('rsi-organizations/en/orgs/TST/_index.html');
const membersPage = fixturePage('rsi-organizations/en/orgs/TST/members@page=1.html');

const testOrgRow: OrganizationSummary = {
  sid: 'TST',
  name: 'Test Org',
  logoUrl: `${site}/media/orgs/tst-logo.png`,
  archetype: 'Corporation',
  language: 'English',
  commitment: 'Regular',
  recruiting: true,
  rolePlay: false,
  memberCount: 1234,
  url: `${site}/orgs/TST`,
};

const testOrgDetail: OrganizationDetail = {
  sid: 'TST',
  name: 'Test Org',
  logoUrl: `${site}/media/orgs/tst-logo.png`,
  bannerUrl: 'https://media.robertsspaceindustries.com/tst/banner.jpg',
  coverUrl: `${site}/media/orgs/tst-cover.jpg`,
  archetype: 'Corporation',
  language: '',
  commitment: 'Regular',
  recruiting: true,
  rolePlay: true,
  memberCount: 1234,
  activities: ['Trading', 'Exploration'],
  description: 'We haul cargo.\nLine two\nafter a break',
  history: 'Founding\nOne\nTwo',
  manifesto: 'Move freight.',
  charter: '',
  url: `${site}/en/orgs/TST`,
};

// The listing with the first cell's value of one info label replaced.
function listingWith(label: string, value: string): string {
  return editedPage(listing, (document) => {
    const item = [...document.querySelectorAll('.org-cell')[0].querySelectorAll('.infoitem')].find((candidate) =>
      candidate.querySelector('.label')!.textContent!.startsWith(label),
    )!;
    item.querySelector('.value')!.textContent = value;
  });
}

function listingOf(rows: number): string {
  return editedPage(listing, (document) => {
    const list = document.querySelector('#orgs-search-listing')!;
    const cell = list.querySelector('.org-cell')!;
    list.replaceChildren(...Array.from({ length: rows }, () => cell.cloneNode(true)));
  });
}

const firstRow = (html: string) => parseOrganizationSearch(html, 1).organizations[0];

describe('parseOrganizationSearch', () => {
  it('reads the rows of a listing, skipping a cell without its SID', () => {
    expect(parseOrganizationSearch(listing, 3)).toEqual({
      fetchedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT.*Z$/),
      page: 3,
      organizations: [
        testOrgRow,
        {
          sid: 'KELD',
          name: 'Keldra Haulers',
          logoUrl: null,
          archetype: 'Organization',
          language: 'Not listed',
          commitment: 'Not listed',
          recruiting: null,
          rolePlay: null,
          memberCount: 0,
          // the script link is not followed
          url: `${site}/en/orgs/KELD`,
        },
      ],
      hasMore: false,
    });
  });

  it.each([
    ['Recruiting', 'Yes', { recruiting: true }],
    ['Recruiting', 'NO', { recruiting: false }],
    ['Recruiting', 'Maybe', { recruiting: null }],
    ['Recruiting', 'yes please', { recruiting: null }],
    ['Role', '', { rolePlay: null }],
    ['Members', '12 345 members', { memberCount: 12345 }],
    ['Members', 'none', { memberCount: 0 }],
    ['Lang', '', { language: 'Not listed' }],
  ])('reads %s %j', (label, value, changes) => {
    expect(firstRow(listingWith(label, value))).toEqual({ ...testOrgRow, ...changes });
  });

  it('drops a data logo', () => {
    const html = editedPage(listing, (document) => document.querySelector('.thumb img')!.setAttribute('src', 'data:image/png;base64,AAAA'));
    expect(firstRow(html).logoUrl).toBeNull();
  });

  it.each([
    [29, false],
    [30, true],
  ])('a page of %i rows has more: %s', (rows, hasMore) => {
    const result = parseOrganizationSearch(listingOf(rows), 1);
    expect([result.organizations.length, result.hasMore]).toEqual([rows, hasMore]);
  });

  it.each([
    ['no listing', editedPage(listing, (document) => document.querySelector('#orgs-search-listing')!.remove())],
    ['a parser error', editedPage(listing, (document) => document.body.append(document.createElement('parsererror')))],
  ])('fails on %s', (_name, html) => {
    expect(() => parseOrganizationSearch(html, 1)).toThrow('RSI returned unreadable organization data.');
  });
});

describe('parseOrganizationPage', () => {
  it('reads the organisation page', () => {
    expect(parseOrganizationPage(orgPage, 'tst')).toEqual(testOrgDetail);
  });

  const withHeading = (h1: string, edit: (document: Document) => void = () => undefined) =>
    editedPage(orgPage, (document) => {
      document.querySelector('h1')!.innerHTML = h1;
      edit(document);
    });

  it.each<[string, string, string, Partial<OrganizationDetail>]>([
    ['Test Org / <span class="symbol">tst</span>', 'TST', 'lower-case symbol', { sid: 'tst', url: `${site}/en/orgs/tst` }],
    ['Test Org/TST', 'tst', 'no symbol, the requested SID', {}],
    ['Dot Org / A.B', 'a.b', 'a dotted SID', { sid: 'A.B', name: 'Dot Org', url: `${site}/en/orgs/A.B` }],
    ['Maker AxB', 'A.B', 'a dot matches only a dot', { sid: 'A.B', name: 'Maker AxB', url: `${site}/en/orgs/A.B` }],
    ['TST Works <span class="symbol">TST</span>', 'TST', 'the SID only at the end', { name: 'TST Works' }],
  ])('%s (requested %s): %s', (h1, requested, _name, changes) => {
    expect(parseOrganizationPage(withHeading(h1), requested)).toEqual({ ...testOrgDetail, ...changes });
  });

  it.each<[string | null, boolean | null]>([
    ['No role play', false],
    ['ROLEPLAY: FALSE', false],
    ['Role play', true],
    [null, null],
  ])('reads the role-play tag %j', (text, rolePlay) => {
    const html = editedPage(orgPage, (document) => {
      const tag = document.querySelector('.tags li.roleplay')!;
      if (text === null) tag.remove();
      else tag.textContent = text;
    });
    expect(parseOrganizationPage(html, 'TST').rolePlay).toBe(rolePlay);
  });

  it('says nothing of recruiting without a join button and drops pictures that are not http(s)', () => {
    const html = editedPage(orgPage, (document) => {
      document.querySelector('.bt-join')!.remove();
      document.querySelector('.banner img')!.setAttribute('src', 'javascript:alert(1)');
      document.querySelector('.cover img')!.setAttribute('src', 'data:image/png;base64,AAAA');
    });
    expect(parseOrganizationPage(html, 'TST')).toEqual({ ...testOrgDetail, recruiting: null, bannerUrl: null, coverUrl: null });
  });

  it.each([
    ['no public organisation', editedPage(orgPage, (document) => document.querySelector('#organization')!.classList.remove('public'))],
    ['a heading of the SID alone', withHeading('<span class="symbol">TST</span>')],
  ])('fails on %s', (_name, html) => {
    expect(() => parseOrganizationPage(html, 'TST')).toThrow('RSI did not return a public organization profile. Check the Spectrum ID.');
  });
});

describe('parseOrganizationMembers', () => {
  it('reads member cards, skipping those without a card link or a readable handle', () => {
    expect(parseOrganizationMembers(membersPage, 2)).toEqual({
      page: 2,
      members: [
        {
          handle: 'Test_Pilot',
          avatarUrl: `${site}/media/avatars/test-pilot.jpg`,
          rank: 'Director',
          roles: ['Officer', 'Recruiter'],
          affiliation: 'Main',
          profileUrl: `${site}/citizens/Test_Pilot?tab=members`,
        },
        {
          handle: 'Some One',
          avatarUrl: null,
          rank: 'Not public',
          roles: [],
          affiliation: 'Affiliate',
          profileUrl: `${site}/citizens/Some%20One%20#top`,
        },
        { handle: 'Evil', avatarUrl: null, rank: 'Recruit', roles: [], affiliation: 'Affiliate', profileUrl: `${site}/en/citizens/Evil` },
      ],
      hasMore: true,
    });
  });

  it('ends the roster on a page without members', () => {
    const html = editedPage(membersPage, (document) => document.querySelectorAll('.member-item').forEach((item) => item.remove()));
    expect(parseOrganizationMembers(html, 4)).toEqual({ page: 4, members: [], hasMore: false });
  });
});

describe('richTextToPlain', () => {
  const plain = (html: string) => richTextToPlain(new DOMParser().parseFromString(`<div>${html}</div>`, 'text/html').querySelector('div'));

  it.each([
    ['<p>One</p>\n\n\n<p>Two</p>', 'One\n\nTwo'],
    ['a<br>b<br><br>c', 'a\nb\n\nc'],
    ['<h1>A</h1><h4>B</h4><h5>C</h5>d<blockquote>e</blockquote><ul><li>f</li></ul>g', 'A\nB\nCde\nf\ng'],
    ['a \t<br>\t  b&nbsp;&nbsp; c', 'a\nb c'],
    ['<style>p{}</style><script>x()</script><iframe>i</iframe><form>f<input></form>kept', 'kept'],
  ])('%j', (html, text) => {
    expect(plain(html)).toBe(text);
  });

  it('gives nothing without an element and leaves the page as it was', () => {
    expect(richTextToPlain(null)).toBe('');
    const document = new DOMParser().parseFromString('<div>a<br>b<script></script></div>', 'text/html');
    richTextToPlain(document.querySelector('div'));
    expect(document.body.innerHTML).toBe('<div>a<br>b<script></script></div>');
  });
});
