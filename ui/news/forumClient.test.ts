import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cacheTimesKey } from '../frame/webStorage';
import { askedFor, readApiFixture, readRealFormFixture, stubFixtureFetch } from '../test/fixtureFetch';
import {
  fetchAnnouncementsPage,
  fetchPatchNotesPage,
  loadAnnouncementBody,
  loadPatchNoteBody,
  normalizeForumText,
  parseAnnouncementBody,
  parseAnnouncementsPage,
  parsePatchNoteBody,
  parsePatchNotesPage,
  patchNoteChannel,
} from './forumClient';

const board = 'rsi-spectrum/spectrum/community/SC/forum/1/_index.html';
const forum = 'https://robertsspaceindustries.com/spectrum/community/SC/forum';
const maintenanceThread = `${forum}/1/thread/star-citizen-alpha-4-2-1-server-maintenance`;
const hotfixThread = `${forum}/190048/thread/star-citizen-alpha-4-2-1-ptu-hotfix`;
const fetchedAt = '2026-12-16T10:00:00.000Z';

// A board page whose only structured data is `data`.
function boardWith(data: unknown): string {
  return `<html><head><script type="application/ld+json">${JSON.stringify(data)}</script></head><body></body></html>`;
}

function listOf(...items: unknown[]) {
  return {
    '@type': 'CollectionPage',
    mainEntity: { '@type': 'ItemList', itemListElement: items.map((item) => ({ '@type': 'ListItem', item })) },
  };
}

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('normalizeForumText', () => {
  it.each([
    ['CR LF and lone CR', 'a\r\nb\rc', 'a\nb\nc'],
    ['five spaces or tabs break a line, four do not', 'a     b\t \t \tc    d', 'a\nb\nc    d'],
    ['"!" before "Patch should now show:"', 'Released to the PTU!   Patch should now show: PTU-1', 'Released to the PTU!\n\nPatch should now show: PTU-1'],
    ['Testing/Feedback Focus', 'Notes testing/feedback focus  Cargo', 'Notes\ntesting/feedback focus  Cargo'],
    ['Known Issues after two spaces', 'fixes  Known Issues  stall', 'fixes\nKnown Issues  stall'],
    ['Known Issues after one space', 'see Known Issues', 'see Known Issues'],
    ['Known Issues inside a longer word', 'a  Known Issuesfoo', 'a  Known Issuesfoo'],
    ['Bug Fixes and a spaced dash', 'x  Bug Fixes - Fixed a crash', 'x\nBug Fixes\nFixed a crash'],
    ['Bug Fixes & Technical', 'x  bug fixes & technical - y', 'x\nbug fixes & technical\ny'],
    ['Bug Fixes & Technical Updates', 'x  Bug Fixes & Technical Updates - y', 'x\nBug Fixes & Technical Updates\ny'],
    ['fix phrases with a colon', 'crash Potential Fix: a partial fix: b Workaround: c Workaround d', 'crash\nPotential Fix: a\npartial fix: b\nWorkaround: c Workaround d'],
    ['blank lines: leading ones go, a run keeps one', '\n\n  first  \n\n\n\nsecond\n', 'first\n\nsecond'],
  ])('%s', (_, raw, normalised) => {
    expect(normalizeForumText(raw)).toBe(normalised);
  });
});

describe('patchNoteChannel', () => {
  it.each([
    ['Star Citizen Alpha 4.2.1 PTU Hotfix', 'Hotfix'],
    ['4.2.1 ptu HOTFIX', 'Hotfix'],
    ['Star Citizen Alpha 4.3 PTU Patch Notes', 'PTU'],
    ['Star Citizen Alpha 4.2.1 LIVE Patch Notes', 'LIVE'],
    ['Cargo delivery mission fixes', 'LIVE'],
    ['Star Citizen Alpha 4.2.0 Patch Notes', 'Release'],
  ])('%s is %s', (title, channel) => {
    expect(patchNoteChannel(title)).toBe(channel);
  });
});

describe('board pages', () => {
  it('reads the thread list from the structured data, newest first', async () => {
    const snapshot = parseAnnouncementsPage(await readApiFixture(board), fetchedAt);
    expect(snapshot.fetchedAt).toBe(fetchedAt);
    // a broken ld+json block before the list, a thread without a date dropped,
    // a relative address resolved against the board, equal times in page order
    expect(snapshot.announcements).toEqual([
      {
        id: `${forum}/1/thread/invictus-launch-week-2956-schedule`,
        title: 'Invictus Launch Week 2956 Schedule',
        url: `${forum}/1/thread/invictus-launch-week-2956-schedule`,
        publishedAt: '2026-12-15T18:30:00.000Z',
        author: 'CIG',
        replies: 7,
        views: 0,
        votes: 0,
      },
      {
        id: maintenanceThread,
        title: 'Star Citizen Alpha 4.2.1 Server Maintenance',
        url: maintenanceThread,
        publishedAt: '2026-12-14T16:05:00.000Z',
        author: 'Zyloh-CIG',
        replies: 42,
        views: 15873,
        votes: 311,
      },
      // statistics that are not a list count nothing
      expect.objectContaining({ title: 'Holiday Support Hours', publishedAt: '2026-12-14T16:05:00.000Z', replies: 0 }),
      // a type that is not text matches nothing; a counter without a count is 0
      expect.objectContaining({ title: 'This Week in Star Citizen', replies: 0, votes: 0 }),
    ]);
  });

  it('gives patch notes their channel', async () => {
    const { notes } = parsePatchNotesPage(await readApiFixture('rsi-patch-notes.html'), fetchedAt);
    expect(notes.map((n) => [n.title, n.channel])).toEqual([
      ['Star Citizen Alpha 4.2.1 PTU Hotfix', 'Hotfix'],
      ['Cargo delivery mission fixes', 'LIVE'],
      ['Star Citizen Alpha 4.2.1 PTU Patch Notes', 'PTU'],
      ['Star Citizen Alpha 4.2.0 Patch Notes', 'Release'],
    ]);
    expect(notes[0]).toMatchObject({ author: 'Bault-CIG', replies: 18, views: 4021, votes: 0 });
  });

  const item = { name: 'A thread', url: `${forum}/1/thread/a`, datePublished: '2026-12-01T00:00:00Z' };
  it.each([
    ['no CollectionPage', { '@type': 'WebPage', mainEntity: { '@type': 'ItemList', itemListElement: [] } }],
    ['a main entity that is not an ItemList', { '@type': 'CollectionPage', mainEntity: { '@type': 'Thing' } }],
    ['an ItemList without a list', { '@type': 'CollectionPage', mainEntity: { '@type': 'ItemList' } }],
  ])('a page with %s fails with its feed\'s text', (_, data) => {
    expect(() => parseAnnouncementsPage(boardWith(data))).toThrow(
      'The Spectrum announcements page did not include a structured thread list.',
    );
    expect(() => parsePatchNotesPage(boardWith(data))).toThrow(
      'The Spectrum patch-notes page did not include a structured thread list.',
    );
  });

  it('an empty list is an empty snapshot; a bad date fails the page', () => {
    expect(parseAnnouncementsPage(boardWith(listOf()), fetchedAt)).toEqual({ fetchedAt, announcements: [] });
    const badDate = boardWith(listOf(item, { ...item, datePublished: 'last Tuesday' }));
    expect(() => parseAnnouncementsPage(badDate)).toThrow('The Spectrum announcements page included an invalid thread date.');
    expect(() => parsePatchNotesPage(badDate)).toThrow('The Spectrum patch-notes page included an invalid thread date.');
  });

  it('takes the headline where a thread has no name', async () => {
    const { notes } = parsePatchNotesPage(await readRealFormFixture('spectrum-board.html'), fetchedAt);
    expect(notes.map((note) => [note.title, note.channel])).toEqual([
      ['Star Citizen Alpha 4.2.1 PTU Hotfix', 'Hotfix'],
      ['Star Citizen Alpha 4.2.0 LIVE', 'LIVE'],
    ]);
  });

  it('drops an element whose address is not http(s)', () => {
    const page = boardWith(listOf(item, { ...item, url: 'javascript:alert(1)' }, null, { name: 'no item' }));
    expect(parseAnnouncementsPage(page).announcements.map((t) => t.url)).toEqual([`${forum}/1/thread/a`]);
  });
});

describe('thread texts', () => {
  it('reads the first DiscussionForumPosting with a text, normalised', async () => {
    expect(parseAnnouncementBody(await readApiFixture('rsi-spectrum/spectrum/community/SC/forum/1/thread/star-citizen-alpha-4-2-1-server-maintenance.html'))).toBe(
      'Greetings Citizens!\nThe game servers will be offline for maintenance on Tuesday.\nStart: 1400 UTC\n\n' +
        'Expected length: 3 hours\nKnown Issues  Players may be unable to log in during the window\n' +
        'Workaround: Wait for the all-clear on the status page',
    );
    expect(parsePatchNoteBody(await readApiFixture('rsi-spectrum/spectrum/community/SC/forum/190048/thread/star-citizen-alpha-4-2-1-ptu-hotfix.html'))).toBe(
      [
        'Star Citizen Patch 4.2.1 has been released to the PTU!',
        '',
        'Patch should now show: PTU-10034567.',
        'Testing/Feedback Focus  Cargo hauling missions',
        'Known Issues  Quantum travel may stall near Hurston',
        'Bug Fixes & Technical Updates',
        'Fixed an issue where elevators would not arrive',
        'Potential Fix: Vehicles could fall through hangar floors',
      ].join('\n'),
    );
  });

  it('fails with its feed\'s text without one', () => {
    const page = boardWith({ '@type': 'DiscussionForumPosting', articleBody: '' });
    expect(() => parseAnnouncementBody(page)).toThrow('Spectrum did not include the full announcement.');
    expect(() => parsePatchNoteBody(page)).toThrow('Spectrum did not include the full patch-note article.');
  });
});

describe('requests', () => {
  it.each([
    [fetchAnnouncementsPage, 1, '/api/rsi-spectrum/spectrum/community/SC/forum/1', 'keldra:announcements-snapshot:v1'],
    [fetchAnnouncementsPage, 3, '/api/rsi-spectrum/spectrum/community/SC/forum/1?page=3', null],
    [fetchPatchNotesPage, 1, '/api/rsi-patch-notes', 'velmora:patch-notes-snapshot'],
    [fetchPatchNotesPage, 2, '/api/rsi-spectrum/spectrum/community/SC/forum/190048?page=2', null],
  ] as const)('%o page %i asks for %s; only page 1 is stored', async (fetchPage, page, path, storedUnder) => {
    const html = boardWith(listOf({ name: 'A thread', url: `${forum}/1/thread/a`, datePublished: '2026-12-01T00:00:00Z' }));
    const fetch = stubFixtureFetch({ [path]: () => new Response(html) });
    const snapshot = await fetchPage(page);
    expect(askedFor(fetch)).toEqual([path]);
    // the record of when each cache was written aside
    const stored = Object.keys(localStorage).filter((key) => key !== cacheTimesKey);
    expect(stored).toEqual(storedUnder ? [storedUnder] : []);
    if (storedUnder) expect(JSON.parse(localStorage.getItem(storedUnder)!)).toEqual(snapshot);
  });

  it('a non-OK answer names its status', async () => {
    stubFixtureFetch({ '/api/rsi-patch-notes': () => new Response('busy', { status: 503 }) });
    await expect(fetchPatchNotesPage()).rejects.toThrow('Spectrum returned 503.');
    expect(localStorage.length).toBe(0);
  });
});

describe('body loaders', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['Date'] }));

  it('a cached text is returned with no request, however old', async () => {
    localStorage.setItem(
      'keldra:announcement-details:v1',
      JSON.stringify({ [maintenanceThread]: { content: 'cached text', fetchedAt: '2020-01-01T00:00:00.000Z' } }),
    );
    const fetch = stubFixtureFetch();
    expect(await loadAnnouncementBody(maintenanceThread)).toBe('cached text');
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    [loadAnnouncementBody, 'keldra:announcement-details:v1', 30, maintenanceThread],
    [loadPatchNoteBody, 'velmora:patch-note-details:v2', 20, hotfixThread],
  ] as const)('%o keeps the newest entries in %s', async (load, key, limit, address) => {
    // full, with the oldest entry in the middle of the stored order
    const times = Array.from({ length: limit }, (_, i) => (i === 3 ? 0 : i + 1));
    const full = Object.fromEntries(
      times.map((t) => [`${forum}/1/thread/t${t}`, { content: `text ${t}`, fetchedAt: new Date(Date.UTC(2026, 0, 1, 0, t)).toISOString() }]),
    );
    localStorage.setItem(key, JSON.stringify(full));
    vi.setSystemTime(new Date('2026-12-16T10:00:00Z'));
    const fetch = stubFixtureFetch();
    const text = await load(address);
    expect(askedFor(fetch)).toEqual([`/api/rsi-spectrum${new URL(address).pathname}`]);
    const kept = JSON.parse(localStorage.getItem(key)!);
    expect(Object.keys(kept)).toHaveLength(limit);
    expect(kept[`${forum}/1/thread/t0`]).toBeUndefined();
    expect(kept[address]).toEqual({ content: text, fetchedAt: '2026-12-16T10:00:00.000Z' });
  });

  it('an unreadable cache counts as empty; a failed write still gives the text', async () => {
    localStorage.setItem('velmora:patch-note-details:v2', '[1, 2');
    stubFixtureFetch();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(await loadPatchNoteBody(hotfixThread)).toMatch(/^Star Citizen Patch 4\.2\.1/);
  });

  it('a failed load rejects with the Spectrum text and caches nothing', async () => {
    stubFixtureFetch();
    await expect(loadAnnouncementBody(`${forum}/1/thread/missing`)).rejects.toThrow('Spectrum returned 404.');
    expect(localStorage.length).toBe(0);
  });
});
