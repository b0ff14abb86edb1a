import { afterEach, describe, expect, it, vi } from 'vitest';
import { waitPatiently } from '../test/waitPatiently';
import { askedFor, readApiFixture, stubFixtureFetch } from '../test/fixtureFetch';
import {
  blueprintDetailKey,
  blueprintListKey,
  blueprintPagePath,
  blueprintSourceUrl,
  downloadBlueprints,
  fetchBlueprintDetail,
  fetchGameVersions,
  fetchMissionSummary,
  loadBlueprintDetail,
  loadBlueprintList,
  loadMissionSummary,
  missionIdFromUrl,
  missionKey,
  missionPageUrl,
  normalizeBlueprint,
  wikiGet,
  type Blueprint,
} from './blueprintsClient';
import { holdFetches } from './testFetch';
import { blueprintRecord, fixtureVersion, wikiPage } from './testBlueprints';

afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const json = (body: unknown, status = 200) => () => new Response(JSON.stringify(body), { status });
const page = (n: number, version = '') => `/api/sc-wiki${blueprintPagePath(n, version)}`;
const storedList = { version: '4.1', fetchedAt: '2026-12-01T08:00:00.000Z', blueprints: [blueprintRecord({ game_version: '4.1' })] };
const storeList = () => localStorage.setItem(blueprintListKey, JSON.stringify(storedList));

describe('downloading the blueprint list', () => {
  it('reads every page of the pinned version, keeps a repeated uuid in its place and stores the list once', async () => {
    const fetch = stubFixtureFetch();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const progress: number[] = [];
    const list = await downloadBlueprints('', undefined, (count) => progress.push(count));
    // page 1 asks for the current default; its first record pins the version for the rest
    expect(askedFor(fetch)).toEqual([page(1), page(2, fixtureVersion), page(3, fixtureVersion)]);
    expect(askedFor(fetch)[1]).toBe(`/api/sc-wiki/blueprints?page%5Bsize%5D=200&page%5Bnumber%5D=2&version=${fixtureVersion}`);
    expect(progress).toEqual([2, 3, 4]);
    expect(list.version).toBe(fixtureVersion);
    expect(list.fetchedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(list.blueprints.map((b) => b.output_name)).toEqual(['Karna Rifle', 'MedPen', 'Arclight Pistol', 'Unknown output (bp_ration)']);
    // members the page does not read are kept as sent
    expect(list.blueprints[0].output).toEqual({ type_label: 'Weapon', grade: 'B' });
    // once, beside the record of when each cache was written
    expect(setItem.mock.calls.filter(([key]) => key === blueprintListKey)).toHaveLength(1);
    expect(loadBlueprintList()).toEqual(list);
  });

  it('re-reads the last page on every page and sends a chosen version form-encoded', async () => {
    const version = '4.2 PTU+1';
    const record = blueprintRecord({ game_version: version });
    const fetch = stubFixtureFetch({
      [page(1, version)]: json(wikiPage([record], 3)),
      [page(2, version)]: json(wikiPage([], 2)),
    });
    const list = await downloadBlueprints(version);
    expect(askedFor(fetch)).toEqual([page(1, version), page(2, version)]);
    expect(askedFor(fetch)[0]).toContain('&version=4.2+PTU%2B1');
    expect(list).toMatchObject({ version, blueprints: [record] });
  });

  it('leaves the version empty when the wiki sends no record', async () => {
    stubFixtureFetch({ [page(1)]: json(wikiPage([], 1)) });
    expect(await downloadBlueprints('')).toMatchObject({ version: '', blueprints: [] });
  });

  const shortUuid = 'a'.repeat(35);
  const gUuid = `g${'a'.repeat(35)}`;
  it.each<[string, Record<string, () => Response>, string]>([
    ['last page 0', { [page(1)]: json(wikiPage([blueprintRecord()], 0)) }, 'Invalid blueprint pagination.'],
    ['last page 101', { [page(1)]: json(wikiPage([blueprintRecord()], 101)) }, 'Invalid blueprint pagination.'],
    ['last page 2.5', { [page(1)]: json(wikiPage([blueprintRecord()], 2.5)) }, 'Invalid blueprint pagination.'],
    ['last page as text', { [page(1)]: json(wikiPage([blueprintRecord()], '2')) }, 'Invalid blueprint pagination.'],
    ['no meta', { [page(1)]: json({ data: [] }) }, 'Invalid blueprint pagination.'],
    ['data not a list', { [page(1)]: json({ data: {}, meta: { last_page: 1 } }) }, 'Invalid blueprint response; previous cache retained.'],
    ['a 35-character uuid', { [page(1)]: json(wikiPage([blueprintRecord({ uuid: shortUuid })], 1)) }, 'Invalid blueprint response; previous cache retained.'],
    ['a uuid with g', { [page(1)]: json(wikiPage([blueprintRecord({ uuid: gUuid })], 1)) }, 'Invalid blueprint response; previous cache retained.'],
    ['no ingredients list', { [page(1)]: json(wikiPage([blueprintRecord({ ingredients: null })], 1)) }, 'Invalid blueprint response; previous cache retained.'],
    [
      'a record of another version on page 2',
      {
        [page(1)]: json(wikiPage([blueprintRecord()], 2)),
        [page(2, '4.2')]: json(wikiPage([blueprintRecord({ uuid: 'b'.repeat(36), game_version: '4.3' })], 2)),
      },
      'Game version changed during download. Please refresh.',
    ],
    ['HTTP 500', { [page(1)]: () => new Response('down', { status: 500 }) }, 'Blueprint data unavailable (HTTP 500). Please try again later.'],
    ['a page that is not JSON', { [page(1)]: () => new Response('<html>maintenance</html>') }, 'JSON'],
  ])('fails on %s and keeps the stored list', async (_, answers, text) => {
    storeList();
    const before = localStorage.getItem(blueprintListKey);
    stubFixtureFetch(answers);
    await expect(downloadBlueprints('')).rejects.toThrow(text);
    expect(localStorage.getItem(blueprintListKey)).toBe(before);
    expect(loadBlueprintList()).toEqual(storedList);
  });

  it('stops with "Request cancelled." when the caller cancels while a page is read, and at once while it is asked for', async () => {
    storeList();
    const before = localStorage.getItem(blueprintListKey);
    // a body the stand-in delivers after the cancel, as a page already on its way would
    let deliver: (text: string) => void = () => undefined;
    const body = new ReadableStream<Uint8Array>({
      start(stream) {
        deliver = (text) => {
          stream.enqueue(new TextEncoder().encode(text));
          stream.close();
        };
      },
    });
    vi.stubGlobal('fetch', vi.fn(async () => new Response(body)));
    const controller = new AbortController();
    const download = downloadBlueprints('', controller.signal);
    await waitPatiently(() => expect(fetch).toHaveBeenCalledTimes(1));
    controller.abort();
    deliver(JSON.stringify(wikiPage([blueprintRecord()], 2)));
    await expect(download).rejects.toThrow('Request cancelled.');
    expect(fetch).toHaveBeenCalledTimes(1);

    const requests = holdFetches();
    const second = new AbortController();
    const held = downloadBlueprints('', second.signal);
    await waitPatiently(() => expect(requests).toHaveLength(1));
    second.abort();
    await expect(held).rejects.toMatchObject({ name: 'AbortError' });
    expect(requests[0].signal?.aborted).toBe(true);
    expect(localStorage.getItem(blueprintListKey)).toBe(before);
  });
});

describe('wiki requests', () => {
  it('end after 25 s with a time-out, and release the timer when they end in time', async () => {
    vi.useFakeTimers();
    const requests = holdFetches();
    const slow = wikiGet('/game-versions?page[size]=200');
    const failed = expect(slow).rejects.toMatchObject({ name: 'TimeoutError', message: 'The operation timed out.' });
    await vi.advanceTimersByTimeAsync(24_999);
    expect(requests[0].signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await failed;

    const quick = wikiGet('/game-versions?page[size]=200');
    await waitPatiently(() => expect(requests).toHaveLength(2));
    requests[1].answer(new Response('{"data":[]}'));
    expect(await quick).toEqual({ data: [] });
    expect(vi.getTimerCount()).toBe(0);
  });

  it('offer the game versions that have a text code, brackets as written', async () => {
    const fetch = stubFixtureFetch();
    expect(await fetchGameVersions()).toEqual([fixtureVersion, '4.3.0-PTU.1000001']);
    expect(askedFor(fetch)).toEqual(['/api/sc-wiki/game-versions?page[size]=200']);
  });
});

describe('blueprint details', () => {
  const listRecord = (overrides: Partial<Blueprint> = {}) => blueprintRecord({ uuid: '3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b', game_version: fixtureVersion, ...overrides });

  it('fetches, stores and reads back the detail of a list record', async () => {
    const fetch = stubFixtureFetch();
    const b = listRecord();
    expect(loadBlueprintDetail(b)).toBeNull();
    const detail = await fetchBlueprintDetail(b);
    expect(askedFor(fetch)).toEqual([`/api/sc-wiki/blueprints/${b.uuid}?version=${fixtureVersion}`]);
    expect(detail.unlocking_missions).toHaveLength(2);
    expect(loadBlueprintDetail(b)).toEqual(detail);
    // a stored detail counts only for the record and version it was fetched for
    localStorage.setItem(blueprintDetailKey(listRecord({ game_version: '4.3' })), JSON.stringify(detail));
    expect(loadBlueprintDetail(listRecord({ game_version: '4.3' }))).toBeNull();
  });

  it('percent-encodes the version in the request and the source page', async () => {
    const b = blueprintRecord({ game_version: '4.2 PTU+1' });
    const fetch = stubFixtureFetch({ [`/api/sc-wiki/blueprints/${b.uuid}?version=4.2%20PTU%2B1`]: json({ data: b }) });
    await fetchBlueprintDetail(b);
    expect(askedFor(fetch)).toEqual([`/api/sc-wiki/blueprints/${b.uuid}?version=4.2%20PTU%2B1`]);
    expect(blueprintSourceUrl(b)).toBe(`https://api.star-citizen.wiki/blueprints/${b.uuid}?version=4.2%20PTU%2B1`);
  });

  it.each<[string, unknown, string]>([
    ['another uuid', { data: blueprintRecord({ uuid: 'c'.repeat(36) }) }, 'Invalid blueprint detail.'],
    ['another version', { data: blueprintRecord({ game_version: '4.3' }) }, 'Invalid blueprint detail.'],
    ['no record', { data: null }, 'Invalid blueprint response; previous cache retained.'],
  ])('refuses a detail of %s and stores nothing', async (_, answer, text) => {
    const b = blueprintRecord();
    stubFixtureFetch({ [`/api/sc-wiki/blueprints/${b.uuid}?version=4.2`]: json(answer) });
    await expect(fetchBlueprintDetail(b)).rejects.toThrow(text);
    expect(localStorage.length).toBe(0);
  });

  it('names a record without an output name by its key, else its uuid', () => {
    const uuid = 'd'.repeat(36);
    expect(normalizeBlueprint(blueprintRecord({ uuid, output_name: '', key: 'abc' })).output_name).toBe('Unknown output (abc)');
    expect(normalizeBlueprint(blueprintRecord({ uuid, output_name: undefined, key: undefined })).output_name).toBe(`Unknown output (${uuid})`);
  });
});

describe('missions', () => {
  const id = '9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a';

  it.each<[string, unknown, string | null]>([
    ['a mission page', `https://api.star-citizen.wiki/missions/${id}`, id],
    ['a trailing slash', `https://api.star-citizen.wiki/missions/${id}/`, id],
    ['upper case', `https://api.star-citizen.wiki/missions/${id.toUpperCase()}?version=4.2`, id.toUpperCase()],
    ['http', `http://api.star-citizen.wiki/missions/${id}`, null],
    ['another host', `https://star-citizen.wiki/missions/${id}`, null],
    ['an extra segment', `https://api.star-citizen.wiki/missions/${id}/rewards`, null],
    ['the API base path', `https://api.star-citizen.wiki/api/missions/${id}`, null],
    ['a short id', 'https://api.star-citizen.wiki/missions/9d8c7b6a-5f4e', null],
    ['no address', 'missions/9d8c7b6a', null],
    ['a number', 7, null],
  ])('mission id of %s', (_, address, expected) => {
    expect(missionIdFromUrl(address)).toBe(expected);
  });

  it('matches an upper-case address to a lower-case answer and keeps the address form in the key and link', async () => {
    const upper = id.toUpperCase();
    const fetch = stubFixtureFetch({
      [`/api/sc-wiki/missions/${upper}?version=${fixtureVersion}`]: async () =>
        new Response(await readApiFixture(`sc-wiki/missions/${id}@version=${fixtureVersion}.json`)),
    });
    const summary = await fetchMissionSummary(upper, fixtureVersion);
    expect(askedFor(fetch)).toContain(`/api/sc-wiki/missions/${upper}?version=${fixtureVersion}`);
    expect(summary).toMatchObject({
      uuid: upper,
      game_version: fixtureVersion,
      title: 'Hired Muscle',
      mission_giver: 'Ruto',
      // only the faction's name is kept
      faction: { name: 'Headhunters' },
      max_crime_stat: 3,
    });
    expect(Object.keys(summary.faction as object)).toEqual(['name']);
    expect(loadMissionSummary(missionKey(upper, fixtureVersion))).toEqual(summary);
    expect(missionPageUrl(upper, '4.2 PTU')).toBe(`https://api.star-citizen.wiki/missions/${upper}?version=4.2%20PTU`);
  });

  it.each<[string, unknown]>([
    ['no data', {}],
    ['another uuid', { data: { uuid: 'aaaaaaaa-5f4e-4d3c-8b2a-1f0e9d8c7b6a', game_version: '4.2', title: 'X' } }],
    ['another version', { data: { uuid: id, game_version: '4.3', title: 'X' } }],
    ['no text title', { data: { uuid: id, game_version: '4.2', title: 5 } }],
  ])('refuses a mission with %s', async (_, answer) => {
    stubFixtureFetch({ [`/api/sc-wiki/missions/${id}?version=4.2`]: json(answer) });
    await expect(fetchMissionSummary(id, '4.2')).rejects.toThrow('Mission data did not match this game version.');
    expect(localStorage.length).toBe(0);
  });
});

describe('stored details and missions', () => {
  const hex = (n: number) => n.toString(16).padStart(12, '0');
  const families = [
    {
      name: 'details',
      prefix: `${blueprintListKey}:detail:4.2:`,
      save: async (n: number) => {
        const b = blueprintRecord({ uuid: `00000000-0000-4000-8000-${hex(n)}` });
        stubFixtureFetch({ [`/api/sc-wiki/blueprints/${b.uuid}?version=4.2`]: json({ data: b }) });
        await fetchBlueprintDetail(b);
      },
    },
    {
      name: 'missions',
      prefix: 'keldra:mission-acquisition:v1:4.2:',
      save: async (n: number) => {
        const uuid = `00000000-0000-4000-8000-${hex(n)}`;
        stubFixtureFetch({ [`/api/sc-wiki/missions/${uuid}?version=4.2`]: json({ data: { uuid, game_version: '4.2', title: `M${n}` } }) });
        await fetchMissionSummary(uuid, '4.2');
      },
    },
  ];
  const familyKeys = (prefix: string) =>
    Array.from({ length: localStorage.length }, (_, i) => localStorage.key(i)!).filter((key) => key.startsWith(prefix));

  it.each(families)('keep 20 $name: a new key first removes the first listed one, a stored key removes none', async ({ prefix, save }) => {
    localStorage.setItem('keldra:ui-state:v1:blueprints.query', '""');
    for (let n = 1; n <= 20; n++) await save(n);
    expect(familyKeys(prefix)).toHaveLength(20);
    const first = familyKeys(prefix)[0];
    await save(21);
    expect(familyKeys(prefix)).toHaveLength(20);
    expect(localStorage.getItem(first)).toBeNull();
    expect(familyKeys(prefix).some((key) => key.endsWith(hex(21)))).toBe(true);

    const before = familyKeys(prefix);
    await save(21);
    expect(familyKeys(prefix).sort()).toEqual(before.sort());
    expect(localStorage.getItem('keldra:ui-state:v1:blueprints.query')).toBe('""');
  });
});
