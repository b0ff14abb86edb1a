import { afterEach, describe, expect, it, vi } from 'vitest';
import { removeFakeBridge } from '../test/fakeBridge';
import { fetchCitizenProfile, parseCitizenProfile, type CitizenProfile } from './citizenProfileClient';
import { bridgeAddresses, bridgeAnswering, editedPage, fixturePage, requestedPaths, stubFetch } from './testPages';

const page = fixturePage('rsi-citizens/en/citizens/Test_Pilot.html');
const site = 'https://robertsspaceindustries.com';

const fixtureProfile: CitizenProfile = {
  handle: 'TEST_Pilot',
  displayName: 'Test Pilot',
  citizenRecord: '#1234567',
  avatarUrl: `${site}/media/avatars/test-pilot.jpg`,
  title: 'Freelancer',
  enlistedAt: 'Jan 1, 2014',
  fluency: ['English', 'German'],
  website: 'https://pilot.example/home',
  bio: 'Flies cargo. Mentions <img src=x onerror="window.__bioRan=1"> as a joke.',
  mainOrganization: {
    name: 'Test R&D Corp',
    sid: 'TSTRD',
    rank: 'Director',
    logoUrl: `${site}/media/orgs/tstrd.png`,
    url: `${site}/orgs/TSTRD`,
  },
  profileUrl: `${site}/en/citizens/TEST_Pilot`,
};

function edited(edit: (document: Document) => void): string {
  return editedPage(page, edit);
}

function removeAll(selector: string): (document: Document) => void {
  return (document) => document.querySelectorAll(selector).forEach((element) => element.remove());
}

function entryOf(document: Document, label: string): Element {
  const entry = [...document.querySelectorAll('.entry')].find((candidate) => candidate.querySelector('.label')?.textContent === label);
  if (!entry) throw new Error(`no entry ${label}`);
  return entry;
}

afterEach(() => {
  removeFakeBridge();
  vi.unstubAllGlobals();
});

describe('parseCitizenProfile', () => {
  it('reads the whole dossier of the fixture page', () => {
    expect(parseCitizenProfile(page, 'Test_Pilot')).toEqual(fixtureProfile);
  });

  it.each<[string, (document: Document) => void, Partial<CitizenProfile>]>([
    [
      'no handle entry, no display name, title, record, avatar or enlistment',
      (document) => {
        entryOf(document, 'Handle name').remove();
        document.querySelector('.info .entry .value')!.textContent = '  ';
        document.querySelector('.info .icon')!.remove();
        document.querySelector('.citizen-record .value')!.remove();
        document.querySelector('.profile.left-col .thumb img')!.setAttribute('src', 'data:image/png;base64,AAAA');
        entryOf(document, 'Enlisted').querySelector('.value')!.textContent = '';
      },
      {
        handle: 'req-1',
        displayName: 'req-1',
        title: 'Not listed',
        citizenRecord: 'Not public',
        avatarUrl: null,
        enlistedAt: 'Not public',
        profileUrl: `${site}/en/citizens/req-1`,
      },
    ],
    [
      'the page spells the handle its own way',
      (document) => {
        entryOf(document, 'Handle name').querySelector('.value')!.textContent = 'Test Pilot/ü';
      },
      { handle: 'Test Pilot/ü', profileUrl: `${site}/en/citizens/Test%20Pilot%2F%C3%BC` },
    ],
    ['empty fluency, no website, no bio', (document) => {
      entryOf(document, 'fluency').querySelector('.value')!.textContent = ' , ';
      removeAll('.entry.website a, .entry.bio')(document);
    }, { fluency: [], website: '', bio: '' }],
    ['an organisation link without its SID entry', (document) => entryOf(document, 'Spectrum Identification (SID)').remove(), {
      mainOrganization: null,
    }],
    ['an organisation without a link to its page', removeAll('.main-org a.value'), { mainOrganization: null }],
    [
      'a script link, no rank and a data logo',
      (document) => {
        document.querySelector('.main-org a.value')!.setAttribute('href', 'javascript:alert(1)//orgs/x');
        entryOf(document, 'Organization rank').remove();
        document.querySelector('.main-org .thumb img')!.setAttribute('src', 'data:image/png;base64,AAAA');
      },
      { mainOrganization: { ...fixtureProfile.mainOrganization!, rank: 'Not public', logoUrl: null, url: `${site}/en/orgs/TSTRD` } },
    ],
  ])('%s', (_name, edit, changes) => {
    expect(parseCitizenProfile(edited(edit), 'req-1')).toEqual({ ...fixtureProfile, ...changes });
  });

  it('fails without the public profile block', () => {
    expect(() => parseCitizenProfile(edited(removeAll('#public-profile')), 'Test_Pilot')).toThrow(
      'RSI did not return a public citizen profile. Check the handle.',
    );
  });
});

describe('fetchCitizenProfile', () => {
  it.each(['', '   ', '_a', '-a', 'a'.repeat(51), 'né', 'a b', 'a/b'])('refuses %j without a request', async (handle) => {
    const fetch = stubFetch({});
    await expect(fetchCitizenProfile(handle)).rejects.toThrow('Enter a valid public RSI handle.');
    expect(fetch).not.toHaveBeenCalled();
  });

  it('asks for a trimmed handle of up to 50 characters through the preview path', async () => {
    const long = 'a'.repeat(50);
    const fetch = stubFetch({
      [`/api/rsi-citizens/en/citizens/${long}`]: { body: page },
      '/api/rsi-citizens/en/citizens/ok_1': { body: page },
    });
    await fetchCitizenProfile(long);
    expect((await fetchCitizenProfile('  ok_1  ')).handle).toBe('TEST_Pilot');
    expect(requestedPaths(fetch)).toEqual([`/api/rsi-citizens/en/citizens/${long}`, '/api/rsi-citizens/en/citizens/ok_1']);
  });

  it.each([
    [404, 'No public RSI profile was found for that handle.'],
    [500, 'RSI returned 500.'],
  ])('words a %i answer', async (status, message) => {
    stubFetch({ '/api/rsi-citizens/en/citizens/Test_Pilot': { status, body: page } });
    await expect(fetchCitizenProfile('Test_Pilot')).rejects.toThrow(message);
  });

  it('sends the absolute address through the desktop bridge', async () => {
    const bridge = bridgeAnswering(page);
    expect((await fetchCitizenProfile(' Test-Pilot ')).displayName).toBe('Test Pilot');
    expect(bridgeAddresses(bridge)).toEqual([`${site}/en/citizens/Test-Pilot`]);
  });
});
