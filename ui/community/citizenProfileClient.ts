// The public citizen dossier of a handle, read from the publisher's page.
import { fetchRemote } from '../frame/remote';
import { serviceUrl } from '../frame/services';
import { attributeOf, publisherAddress, publisherPage, readHtml } from './pageAddresses';

export interface MainOrganization {
  name: string;
  sid: string;
  rank: string;
  logoUrl: string | null;
  url: string;
}

export interface CitizenProfile {
  handle: string;
  displayName: string;
  citizenRecord: string;
  avatarUrl: string | null;
  title: string;
  enlistedAt: string;
  fluency: string[];
  website: string;
  bio: string;
  mainOrganization: MainOrganization | null;
  profileUrl: string;
}

// ASCII letters and digits, "_" and "-", 1 to 50 characters, not starting with "_" or "-".
const handlePattern = /^[A-Za-z0-9][A-Za-z0-9_-]{0,49}$/;

// The page writes some ampersands doubly escaped.
function textOf(element: Element | null | undefined): string {
  return (element?.textContent ?? '').replaceAll('&amp;', '&').replace(/\s+/g, ' ').trim();
}

function entryValue(container: Element | null | undefined, label: string): string {
  if (!container) return '';
  const wanted = label.toLowerCase();
  for (const entry of container.querySelectorAll('.entry')) {
    if (textOf(entry.querySelector('.label')).toLowerCase() === wanted) return textOf(entry.querySelector('.value'));
  }
  return '';
}

function readMainOrganization(profile: Element): MainOrganization | null {
  const block = profile.querySelector('.main-org');
  if (!block) return null;
  const link = [...block.querySelectorAll('a.value')].find((anchor) => (anchor.getAttribute('href') ?? '').includes('/orgs/'));
  const sid = entryValue(block, 'Spectrum Identification (SID)');
  if (!link || !sid) return null;
  return {
    name: textOf(link),
    sid,
    rank: entryValue(block, 'Organization rank') || 'Not public',
    logoUrl: publisherAddress(attributeOf(block.querySelector('.thumb img'), 'src')),
    url: publisherAddress(attributeOf(link, 'href')) ?? publisherPage('/en/orgs/' + encodeURIComponent(sid)),
  };
}

export function parseCitizenProfile(html: string, requestedHandle: string): CitizenProfile {
  return readHtml(html, (document) => {
    const profile = document.querySelector('#public-profile');
    if (!profile) throw new Error('RSI did not return a public citizen profile. Check the handle.');
    const leftColumn = profile.querySelector('.profile.left-col');
    const info = leftColumn?.querySelector('.info');

    const handle = entryValue(info, 'Handle name') || requestedHandle;
    const firstEntry = [...(info?.querySelectorAll('.entry') ?? [])].find((entry) => entry.parentElement?.firstElementChild === entry);
    const titleEntry = [...(info?.querySelectorAll('.entry') ?? [])].find(
      (entry) => entry.querySelector('.icon') && !entry.querySelector('.label'),
    );
    return {
      handle,
      displayName: textOf(firstEntry?.querySelector('.value')) || handle,
      citizenRecord: textOf(profile.querySelector('.citizen-record .value')) || 'Not public',
      avatarUrl: publisherAddress(attributeOf(leftColumn?.querySelector('.thumb img'), 'src')),
      title: textOf(titleEntry?.querySelector('.value')) || 'Not listed',
      enlistedAt: entryValue(profile, 'Enlisted') || 'Not public',
      fluency: entryValue(profile, 'Fluency')
        .split(',')
        .map((part) => part.trim())
        .filter(Boolean),
      website: attributeOf(profile.querySelector('.entry.website a'), 'href') ?? '',
      bio: textOf(profile.querySelector('.entry.bio .value')),
      mainOrganization: readMainOrganization(profile),
      profileUrl: publisherPage('/en/citizens/' + encodeURIComponent(handle)),
    };
  });
}

export async function fetchCitizenProfile(handle: string): Promise<CitizenProfile> {
  const trimmed = handle.trim();
  if (!handlePattern.test(trimmed)) throw new Error('Enter a valid public RSI handle.');
  const path = '/en/citizens/' + encodeURIComponent(trimmed);
  const response = await fetchRemote(serviceUrl('publisherSite', path), '/api/rsi-citizens' + path);
  if (response.status === 404) throw new Error('No public RSI profile was found for that handle.');
  if (!response.ok) throw new Error(`RSI returned ${response.status}.`);
  return parseCitizenProfile(await response.text(), trimmed);
}
