// Records of the publisher's public organisation directory, read from its
// HTML pages (there is no API) by CSS selectors.
import { attributeOf, publisherAddress, publisherPage, readHtml } from './pageAddresses';


export interface OrganizationFilters {
  search: string;
  // "all" or the directory's filter value
  archetype: string;
  commitment: string;
  recruiting: string;
  rolePlay: string;
}

export interface OrganizationSummary {
  sid: string;
  name: string;
  logoUrl: string | null;
  archetype: string;
  language: string;
  commitment: string;
  recruiting: boolean | null;
  rolePlay: boolean | null;
  memberCount: number;
  url: string;
}

export interface OrganizationDetail {
  sid: string;
  name: string;
  logoUrl: string | null;
  bannerUrl: string | null;
  coverUrl: string | null;
  archetype: string;
  // the organisation page names no language
  language: string;
  commitment: string;
  // a join button says yes; its absence says nothing
  recruiting: true | null;
  rolePlay: boolean | null;
  memberCount: number;
  activities: string[];
  description: string;
  history: string;
  manifesto: string;
  charter: string;
  url: string;
}

export interface OrganizationSearchResult {
  fetchedAt: string;
  page: number;
  organizations: (OrganizationSummary | OrganizationDetail)[];
  hasMore: boolean;
}

export interface OrganizationMember {
  handle: string;
  avatarUrl: string | null;
  rank: string;
  roles: string[];
  affiliation: 'Main' | 'Affiliate';
  profileUrl: string;
}

export interface OrganizationMembersPage {
  page: number;
  members: OrganizationMember[];
  hasMore: boolean;
}

const unreadable = 'RSI returned unreadable organization data.';
// The directory shows 30 rows a page; a full page may have more behind it.
const listingPageSize = 30;

export function elementText(element: Element | null | undefined): string {
  return (element?.textContent ?? '').replace(/\s+/g, ' ').trim();
}

function readDocument<T>(html: string, read: (document: Document) => T): T {
  return readHtml(html, (document) => {
    if (document.querySelector('parsererror')) throw new Error(unreadable);
    return read(document);
  });
}

function yesNo(value: string): boolean | null {
  if (/^yes$/i.test(value)) return true;
  if (/^no$/i.test(value)) return false;
  return null;
}

function count(text: string): number {
  const digits = text.replace(/\D/g, '');
  return digits ? Number(digits) : 0;
}

function orgPage(sid: string): string {
  return publisherPage('/en/orgs/' + encodeURIComponent(sid));
}

export function parseOrganizationCell(cell: Element): OrganizationSummary | null {
  const link = [...cell.querySelectorAll('a')].find((anchor) => (anchor.getAttribute('href') ?? '').includes('/orgs/'));
  const sid = elementText(cell.querySelector('.symbol')).toUpperCase();
  const name = elementText(cell.querySelector('.name'));
  if (!link || !sid || !name) return null;
  const info = new Map<string, string>();
  for (const item of cell.querySelectorAll('.infoitem')) {
    const label = elementText(item.querySelector('.label')).replace(/\s*:\s*$/, '').toLowerCase();
    if (!info.has(label)) info.set(label, elementText(item.querySelector('.value')));
  }
  return {
    sid,
    name,
    logoUrl: publisherAddress(attributeOf(cell.querySelector('.thumb img'), 'src')),
    archetype: info.get('archetype') || 'Organization',
    language: info.get('lang') || 'Not listed',
    commitment: info.get('commitment') || 'Not listed',
    recruiting: yesNo(info.get('recruiting') ?? ''),
    rolePlay: yesNo(info.get('role play') ?? ''),
    memberCount: count(info.get('members') ?? ''),
    url: publisherAddress(attributeOf(link, 'href')) ?? orgPage(sid),
  };
}

export function parseOrganizationSearch(html: string, page: number): OrganizationSearchResult {
  return readDocument(html, (document) => {
    const listing = document.querySelector('#orgs-search-listing');
    // Without the listing the answer is not a results page (a sign-in or error page).
    if (!listing) throw new Error(unreadable);
    const organizations = [...listing.querySelectorAll('.org-cell')]
      .map(parseOrganizationCell)
      .filter((row): row is OrganizationSummary => row !== null);
    return { fetchedAt: new Date().toISOString(), page, organizations, hasMore: organizations.length >= listingPageSize };
  });
}

function escapeForPattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export function parseOrganizationPage(html: string, requestedSid: string): OrganizationDetail {
  return readDocument(html, (document) => {
    const root = document.querySelector('#organization.public');
    const heading = root?.querySelector('.heading');
    const sid = elementText(heading?.querySelector('h1 .symbol')) || requestedSid.toUpperCase();
    const name = elementText(heading?.querySelector('h1')).replace(new RegExp(`\\s*/?\\s*${escapeForPattern(sid)}\\s*$`, 'i'), '');
    if (!root || !name) throw new Error('RSI did not return a public organization profile. Check the Spectrum ID.');
    const tag = (kind: string) => heading?.querySelector(`.tags li.${kind}`) ?? null;
    const rolePlayTag = tag('roleplay');
    return {
      sid,
      name,
      logoUrl: publisherAddress(attributeOf(heading?.querySelector('.logo img'), 'src')),
      bannerUrl: publisherAddress(attributeOf(heading?.querySelector('.banner img'), 'src')),
      coverUrl: publisherAddress(attributeOf(root.querySelector('.content.block.cover img'), 'src')),
      archetype: elementText(tag('model')) || 'Organization',
      language: '',
      commitment: elementText(tag('commitment')) || 'Not listed',
      recruiting: root.querySelector('.bt-join') ? true : null,
      rolePlay: rolePlayTag ? !/no|false/i.test(elementText(rolePlayTag)) : null,
      memberCount: count(elementText(heading?.querySelector('.logo .count'))),
      activities: [...(heading?.querySelectorAll('.focus img[alt]') ?? [])]
        .map((image) => attributeOf(image, 'alt'))
        .filter((alt): alt is string => alt !== null),
      description: richTextToPlain(root.querySelector('.content.join-us .body.markitup-text')),
      history: richTextToPlain(root.querySelector('#tab-history .markitup-text')),
      manifesto: richTextToPlain(root.querySelector('#tab-manifesto .markitup-text')),
      charter: richTextToPlain(root.querySelector('#tab-charter .markitup-text')),
      url: orgPage(sid),
    };
  });
}

// The handle of a member card's "/citizens/<handle>" link, null when empty or
// not decodable (the member is then skipped).
function handleOf(href: string): string | null {
  const tail = href.slice(href.indexOf('/citizens/') + '/citizens/'.length).split(/[?#]/)[0];
  try {
    return decodeURIComponent(tail).trim() || null;
  } catch {
    return null;
  }
}

function parseMember(item: Element): OrganizationMember | null {
  const link = [...item.querySelectorAll('a.membercard')].find((anchor) => (anchor.getAttribute('href') ?? '').includes('/citizens/'));
  const handle = link ? handleOf(link.getAttribute('href') ?? '') : null;
  if (!link || !handle) return null;
  const isMain = item.classList.contains('org-main') && elementText(item.querySelector('.roles .title')).toLowerCase() !== 'affiliate';
  return {
    handle,
    avatarUrl: publisherAddress(attributeOf(item.querySelector('.thumb img'), 'src')),
    rank: elementText(item.querySelector('.rank')) || 'Not public',
    roles: [...item.querySelectorAll('.rolelist li')].map(elementText).filter(Boolean),
    affiliation: isMain ? 'Main' : 'Affiliate',
    profileUrl: publisherAddress(attributeOf(link, 'href')) ?? publisherPage('/en/citizens/' + encodeURIComponent(handle)),
  };
}

export function parseOrganizationMembers(html: string, page: number): OrganizationMembersPage {
  return readDocument(html, (document) => {
    const members = [...document.querySelectorAll('#members-data .member-item')]
      .map(parseMember)
      .filter((member): member is OrganizationMember => member !== null);
    // The roster ends at the first page without members.
    return { page, members, hasMore: members.length > 0 };
  });
}

// Plain text of an organisation's rich-text block, paragraphs and lines kept.
export function richTextToPlain(element: Element | null | undefined): string {
  if (!element) return '';
  const copy = element.cloneNode(true) as Element;
  const document = element.ownerDocument;
  copy.querySelectorAll('script, style, iframe, form').forEach((node) => node.remove());
  copy.querySelectorAll('br').forEach((lineBreak) => lineBreak.replaceWith(document.createTextNode('\n')));
  copy.querySelectorAll('p, h1, h2, h3, h4, li, blockquote').forEach((block) => block.append(document.createTextNode('\n')));
  return (copy.textContent ?? '')
    .replace(/\u00a0/g, ' ')
    .replace(/[ \t]+\n/g, '\n')
    .replace(/\n[ \t]+/g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .replace(/[ \t]{2,}/g, ' ')
    .trim();
}
