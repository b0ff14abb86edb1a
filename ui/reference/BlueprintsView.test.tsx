import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatDateTime } from '../frame/format';
import { persistedStatePrefix } from '../frame/persistedState';
import { askedFor, stubFixtureFetch } from '../test/fixtureFetch';
import { blueprintListKey, blueprintPagePath, type BlueprintList } from './blueprintsClient';
import { BlueprintsView } from './BlueprintsView';
import { holdFetches, type HeldRequest } from './testFetch';
import { blueprintRecord, fixtureVersion, wikiPage } from './testBlueprints';

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const listOf = (count: number, version = '4.2'): BlueprintList => ({
  version,
  fetchedAt: '2026-12-01T08:00:00.000Z',
  blueprints: Array.from({ length: count }, (_, i) =>
    blueprintRecord({ uuid: uuid(i + 1), game_version: version, output_name: `Blueprint ${String(i + 1).padStart(3, '0')}` }),
  ),
});
const storeList = (list: BlueprintList) => localStorage.setItem(blueprintListKey, JSON.stringify(list));
const stored = (key: string): unknown => JSON.parse(localStorage.getItem(persistedStatePrefix + key) ?? 'null');
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

const status = () => document.querySelector('.bp-status')?.textContent;
const alertText = () => document.querySelector('.blueprints-view > .bp-error')?.textContent ?? null;
const names = () => [...document.querySelectorAll('.bp-row h3')].map((h) => h.textContent);
const select = (caption: string) => screen.getByLabelText(caption) as HTMLSelectElement;
const optionTexts = (caption: string) => [...select(caption).options].map((o) => o.textContent);
const row = (name: string) => [...document.querySelectorAll('.bp-row')].find((r) => r.querySelector('h3')?.textContent === name)!;
const noMatch = 'No matching blueprints. Change the filters or refresh the database.';

// The held page requests of the blueprint list, leaving the game versions aside.
const pageRequests = (requests: HeldRequest[]) => requests.filter((r) => r.url.includes('/blueprints?'));

describe('BlueprintsView', () => {
  it('downloads the whole list on opening and shows its progress, version and time', async () => {
    const fetch = stubFixtureFetch();
    render(<BlueprintsView />);
    expect(screen.getByRole('region', { name: 'Blueprint database' })).toBeTruthy();
    expect(status()).toBe('Loading blueprints (0 received)...');
    // no match line while loading
    expect(screen.queryByText(noMatch)).toBeNull();
    await waitFor(() => expect(names()).toHaveLength(4));
    const list = JSON.parse(localStorage.getItem(blueprintListKey)!) as BlueprintList;
    expect(status()).toBe(`4 results | ${fixtureVersion} | Updated ${formatDateTime(list.fetchedAt)}`);
    expect(names()).toEqual(['Arclight Pistol', 'Karna Rifle', 'MedPen', 'Unknown output (bp_ration)']);
    expect(row('Karna Rifle').querySelector('.bp-meta')?.textContent).toBe('Weapon | 1.5 min | Mission-linked | Grade B');
    expect(optionTexts('Game version')).toEqual(['Current default', fixtureVersion, '4.3.0-PTU.1000001']);
    expect(optionTexts('Category')).toEqual(['All categories', 'Food', 'Medical', 'Weapon']);
    expect(askedFor(fetch).filter((url) => url.includes('/blueprints?'))).toHaveLength(3);
    expect(screen.getByRole('button', { name: 'Refresh' })).toHaveProperty('disabled', false);
  });

  it('leaves the version out of the status line when the wiki sends no record', async () => {
    stubFixtureFetch({ [`/api/sc-wiki${blueprintPagePath(1, '')}`]: () => json(wikiPage([], 1)) });
    render(<BlueprintsView />);
    await waitFor(() => expect(status()).toMatch(/^0 results/));
    const list = JSON.parse(localStorage.getItem(blueprintListKey)!) as BlueprintList;
    expect(status()).toBe(`0 results | Updated ${formatDateTime(list.fetchedAt)}`);
  });

  it('keeps Owned and Wanted marks by uuid across a remount and a new download, and filters by them', async () => {
    const list = listOf(3);
    storeList(list);
    stubFixtureFetch({ [`/api/sc-wiki${blueprintPagePath(1, '')}`]: () => json(wikiPage(list.blueprints, 1)) });
    const first = render(<BlueprintsView />);
    // the stored list shows at once
    expect(names()).toEqual(['Blueprint 001', 'Blueprint 002', 'Blueprint 003']);
    const check = (name: string, mark: string) => row(name).querySelector(`.bp-checks label:${mark === 'Owned' ? 'first-child' : 'last-child'} input`) as HTMLInputElement;
    fireEvent.click(check('Blueprint 002', 'Owned'));
    fireEvent.click(check('Blueprint 003', 'Owned'));
    fireEvent.click(check('Blueprint 001', 'Wanted'));
    fireEvent.click(check('Blueprint 003', 'Owned'));
    expect(stored('blueprints.owned')).toEqual([uuid(2)]);
    expect(stored('blueprints.wanted')).toEqual([uuid(1)]);
    await waitFor(() => expect(status()).toMatch(/^3 results \| 4\.2 \| Updated/));
    first.unmount();

    render(<BlueprintsView />);
    await waitFor(() => expect(status()).toMatch(/^3 results/));
    expect(check('Blueprint 002', 'Owned').checked).toBe(true);
    expect(check('Blueprint 001', 'Wanted').checked).toBe(true);
    fireEvent.change(select('Collection'), { target: { value: 'owned' } });
    expect(names()).toEqual(['Blueprint 002']);
    fireEvent.change(select('Collection'), { target: { value: 'wanted' } });
    expect(names()).toEqual(['Blueprint 001']);
  });

  it('shows 50 rows, 50 more on Load more, and 50 again after a sort or search change', async () => {
    storeList(listOf(120));
    holdFetches();
    render(<BlueprintsView />);
    expect(names()).toHaveLength(50);
    fireEvent.click(screen.getByRole('button', { name: 'Load more (70 remaining)' }));
    expect(names()).toHaveLength(100);
    fireEvent.change(select('Sort'), { target: { value: 'time' } });
    expect(names()).toHaveLength(50);
    fireEvent.click(screen.getByRole('button', { name: 'Load more (70 remaining)' }));
    fireEvent.click(screen.getByRole('button', { name: 'Load more (20 remaining)' }));
    expect(names()).toHaveLength(120);
    expect(screen.queryByRole('button', { name: /Load more/ })).toBeNull();
    fireEvent.change(screen.getByPlaceholderText('Blueprint or ingredient'), { target: { value: 'blueprint' } });
    expect(names()).toHaveLength(50);
    fireEvent.change(screen.getByPlaceholderText('Blueprint or ingredient'), { target: { value: 'nothing like it' } });
    expect(names()).toHaveLength(0);
    // still loading: no match line yet
    expect(screen.queryByText(noMatch)).toBeNull();
  });

  it('cancels a download when the version changes, drops its late answer, and shows nothing of another version meanwhile', async () => {
    storeList(listOf(2, '4.2'));
    const requests = holdFetches();
    render(<BlueprintsView />);
    await waitFor(() => expect(pageRequests(requests)).toHaveLength(1));
    const versions = requests.find((r) => r.url.includes('/game-versions'))!;
    await act(async () => versions.answer(json({ data: [{ code: '4.2' }, { code: '4.3' }, { code: '4.3' }] })));
    expect(optionTexts('Game version')).toEqual(['Current default', '4.2', '4.3']);
    const first = pageRequests(requests)[0];
    expect(first.url).toBe(`/api/sc-wiki${blueprintPagePath(1, '')}`);

    fireEvent.change(select('Game version'), { target: { value: '4.3' } });
    expect(first.signal?.aborted).toBe(true);
    // the stored list is of 4.2: nothing shows until 4.3 arrives
    expect(names()).toEqual([]);
    expect(status()).toBe('Loading blueprints (0 received)...');
    await waitFor(() => expect(pageRequests(requests)).toHaveLength(2));
    expect(pageRequests(requests)[1].url).toBe(`/api/sc-wiki${blueprintPagePath(1, '4.3')}`);
    // the first download's answer comes too late to count
    await act(async () => first.answer(json(wikiPage(listOf(5, '4.2').blueprints, 1))));
    expect(status()).toBe('Loading blueprints (0 received)...');
    expect(names()).toEqual([]);

    await act(async () => pageRequests(requests)[1].answer(json(wikiPage(listOf(2, '4.3').blueprints, 2))));
    await waitFor(() => expect(status()).toBe('Loading blueprints (2 received)...'));
    await waitFor(() => expect(pageRequests(requests)).toHaveLength(3));
    await act(async () => pageRequests(requests)[2].answer(json(wikiPage([], 2))));
    await waitFor(() => expect(status()).toMatch(/^2 results \| 4\.3 \| Updated/));
    expect(stored('blueprints.version')).toBe('4.3');
  });

  it('shows a failed download over the stored list, without it alone, and cancels on Refresh and on closing', async () => {
    storeList(listOf(2));
    const requests = holdFetches();
    const view = render(<BlueprintsView />);
    await waitFor(() => expect(pageRequests(requests)).toHaveLength(1));
    await act(async () => pageRequests(requests)[0].answer(new Response('', { status: 500 })));
    await waitFor(() => expect(alertText()).toBe('Blueprint data unavailable (HTTP 500). Please try again later. Showing cached data.'));
    expect(names()).toHaveLength(2);
    expect(status()).toMatch(/^2 results \| 4\.2 \| Updated/);

    // Refresh clears the error while it runs; a Refresh after it cancels nothing already ended
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(alertText()).toBeNull();
    expect(screen.getByRole('button', { name: 'Refresh' })).toHaveProperty('disabled', true);
    await waitFor(() => expect(pageRequests(requests)).toHaveLength(2));
    view.unmount();
    expect(pageRequests(requests)[1].signal?.aborted).toBe(true);

    localStorage.removeItem(blueprintListKey);
    render(<BlueprintsView />);
    await waitFor(() => expect(pageRequests(requests)).toHaveLength(3));
    await act(async () => pageRequests(requests)[2].answer(new Response('<html>')));
    await waitFor(() => expect(alertText()).not.toBeNull());
    expect(alertText()).not.toContain('Showing cached data.');
    expect(screen.getByText(noMatch)).toBeTruthy();
    expect(status()).toBe('0 results');
  });

  it('opens a stored panel without closing it, and keeps panels opened and closed by hand', async () => {
    const list = listOf(2);
    storeList(list);
    localStorage.setItem(`${persistedStatePrefix}blueprints.expanded`, JSON.stringify([uuid(2)]));
    holdFetches();
    render(<BlueprintsView />);
    const panel = (name: string) => row(name).querySelector('details')!;
    expect(panel('Blueprint 002').open).toBe(true);
    expect(row('Blueprint 002').querySelector('.bp-detail')).not.toBeNull();
    // the toggle event that follows an open set from state changes nothing
    await act(async () => panel('Blueprint 002').dispatchEvent(new Event('toggle')));
    expect(stored('blueprints.expanded')).toEqual([uuid(2)]);

    panel('Blueprint 001').open = true;
    await act(async () => panel('Blueprint 001').dispatchEvent(new Event('toggle')));
    expect(stored('blueprints.expanded')).toEqual([uuid(2), uuid(1)]);
    panel('Blueprint 002').open = false;
    await act(async () => panel('Blueprint 002').dispatchEvent(new Event('toggle')));
    expect(stored('blueprints.expanded')).toEqual([uuid(1)]);
    expect(row('Blueprint 002').querySelector('.bp-detail')).toBeNull();
  });
});
