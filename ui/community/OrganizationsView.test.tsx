import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { persistedStatePrefix } from '../frame/persistedState';
import type { OrganizationFilters, OrganizationSearchResult } from './organizationParsers';
import * as client from './organizationsClient';
import { OrganizationsView } from './OrganizationsView';
import { deferred, testDetail, testOrganization, type Deferred } from './testOrganizations';

vi.mock('./organizationsClient', () => ({
  getCachedOrganizationSearch: vi.fn(),
  searchOrganizations: vi.fn(),
  loadOrganization: vi.fn(),
  loadOrganizationMembers: vi.fn(),
}));

interface Search extends Deferred<OrganizationSearchResult> {
  filters: OrganizationFilters;
  page: number;
}

let searches: Search[];
let details: Deferred<unknown>[];

beforeEach(() => {
  searches = [];
  details = [];
  vi.mocked(client.getCachedOrganizationSearch).mockReturnValue(null);
  vi.mocked(client.searchOrganizations).mockImplementation((filters, page = 1) => {
    const search = { ...deferred<OrganizationSearchResult>(), filters, page };
    searches.push(search);
    return search.promise;
  });
  vi.mocked(client.loadOrganization).mockImplementation(() => {
    const detail = deferred<unknown>();
    details.push(detail);
    return detail.promise as never;
  });
  vi.mocked(client.loadOrganizationMembers).mockReturnValue(new Promise(() => undefined));
});

afterEach(() => localStorage.clear());

const result = (page: number, sids: string[], hasMore = true): OrganizationSearchResult => ({
  fetchedAt: new Date(Date.now() - 5 * 60_000).toISOString(),
  page,
  organizations: sids.map((sid, i) => testOrganization(sid, { memberCount: 100 - i })),
  hasMore,
});

const settle = async (search: Search, answer: OrganizationSearchResult | Error) => {
  await act(async () => (answer instanceof Error ? search.reject(answer) : search.resolve(answer)));
};

const heading = () => document.querySelector('.organizations-heading strong')?.textContent;
const sids = () => [...document.querySelectorAll('.organization-row__identity span')].map((s) => s.textContent);
const searchButton = () => screen.getByRole('button', { name: 'Search' }) as HTMLButtonElement;
const moreButton = () => document.querySelector<HTMLButtonElement>('.load-more button');
const store = (key: string, value: unknown) => localStorage.setItem(persistedStatePrefix + key, JSON.stringify(value));
const select = (caption: string) =>
  [...document.querySelectorAll('.organization-filters .ship-filter-select')]
    .find((field) => field.querySelector('label')?.textContent === caption)!
    .querySelector('select')!;

describe('OrganizationsView', () => {
  it('shows a stored result at once and keeps Search disabled until the fresh search ends', async () => {
    vi.mocked(client.getCachedOrganizationSearch).mockReturnValue(result(1, ['OLD']));
    render(<OrganizationsView />);
    expect(sids()).toEqual(['OLD']);
    expect(screen.queryByText('Searching organizations')).toBeNull();
    expect(searchButton().disabled).toBe(true);
    expect(screen.getByText('Updated 5m ago')).toBeTruthy();
    await settle(searches[0], result(1, ['NEW', 'TWO']));
    expect(sids()).toEqual(['NEW', 'TWO']);
    expect(searchButton().disabled).toBe(false);
    expect(heading()).toBe('2 of 2 results loaded');
  });

  it('says it is searching only while no rows are loaded, and keeps the rows after a failure', async () => {
    render(<OrganizationsView />);
    expect(screen.getByText('Searching organizations')).toBeTruthy();
    expect(screen.queryByText('No organizations found')).toBeNull();
    await settle(searches[0], result(1, ['A']));
    expect(screen.queryByText('Searching organizations')).toBeNull();

    fireEvent.click(searchButton());
    expect(screen.queryByText('Searching organizations')).toBeNull();
    await settle(searches[1], new Error('RSI organization data returned 503.'));
    const notice = screen.getByRole('alert');
    expect(within(notice).getByText('Organizations unavailable')).toBeTruthy();
    expect(within(notice).getByText('RSI organization data returned 503.')).toBeTruthy();
    expect(sids()).toEqual(['A']);

    fireEvent.click(searchButton());
    await settle(searches[2], Object.assign(new Error(''), { message: '' }));
    expect(screen.getByText('Could not load public RSI organizations.')).toBeTruthy();
  });

  it('says so when a search finds nothing', async () => {
    render(<OrganizationsView />);
    await settle(searches[0], result(1, [], false));
    expect(screen.getByText('No organizations found')).toBeTruthy();
    expect(sids()).toEqual([]);
  });

  it('ignores a pending page 2 once Reset runs, and ends with no busy flag', async () => {
    store('organizations.search', 'fox');
    store('organizations.member-range', '11-50');
    render(<OrganizationsView />);
    await settle(searches[0], result(1, ['A', 'B']));
    fireEvent.change(select('Members'), { target: { value: 'all' } });
    fireEvent.click(moreButton()!);
    expect(moreButton()!.textContent).toBe('Loading...');
    expect(moreButton()!.disabled).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    expect(searches[2]).toMatchObject({ page: 1, filters: { search: '', archetype: 'all', commitment: 'all', recruiting: 'all', rolePlay: 'all' } });
    expect(select('Members').value).toBe('all');
    await settle(searches[1], result(2, ['LATE']));
    expect(sids()).toEqual(['A', 'B']);
    await settle(searches[2], result(1, ['R1', 'R2', 'R3']));
    expect(sids()).toEqual(['R1', 'R2', 'R3']);
    expect(moreButton()!.textContent).toBe('Load more organizations');
    expect(moreButton()!.disabled).toBe(false);
    expect(searchButton().disabled).toBe(false);
  });

  it('loads more with the submitted filters, merging a repeated SID in place', async () => {
    store('organizations.search', 'red fox');
    store('organizations.archetype', 'pmc');
    render(<OrganizationsView />);
    const submitted = { search: 'red fox', archetype: 'pmc', commitment: 'all', recruiting: 'all', rolePlay: 'all' };
    expect(searches[0]).toMatchObject({ page: 1, filters: submitted });
    await settle(searches[0], result(1, ['A', 'B']));

    fireEvent.change(select('Archetype'), { target: { value: 'corp' } });
    fireEvent.change(screen.getByPlaceholderText('Organization name or Spectrum ID'), { target: { value: 'other' } });
    expect(searches).toHaveLength(1);
    fireEvent.click(moreButton()!);
    expect(searches[1]).toMatchObject({ page: 2, filters: submitted });
    await settle(searches[1], { ...result(2, ['C']), organizations: [testOrganization('A', { name: 'A again', memberCount: 100 }), testOrganization('C', { memberCount: 1 })] });
    expect(sids()).toEqual(['A', 'B', 'C']);
    expect(screen.getByText('A again')).toBeTruthy();

    fireEvent.click(moreButton()!);
    expect(searches[2]).toMatchObject({ page: 3, filters: submitted });
  });

  it('lists the saved organisations in saved mode without load-more or "Updated", dropping a corrupt favourite', async () => {
    store('organizations.favorites', [testOrganization('FAV', { memberCount: 3 }), { sid: 'BROKEN' }, testOrganization('TOP', { memberCount: 9 })]);
    render(<OrganizationsView />);
    await settle(searches[0], result(1, ['A', 'FAV']));
    expect(screen.getByText('Saved (2)')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Remove Org FAV from saved organizations' }).className).toBe('organization-favorite active');

    fireEvent.click(screen.getByText('Saved (2)'));
    expect(heading()).toBe('2 of 2 saved');
    expect(sids()).toEqual(['TOP', 'FAV']);
    expect(moreButton()).toBeNull();
    expect(screen.queryByText(/^Updated/)).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Remove Org TOP from saved organizations' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove Org FAV from saved organizations' }));
    expect(screen.getByText('No saved organizations')).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(persistedStatePrefix + 'organizations.favorites')!)).toEqual([]);
  });

  it('drops a detail that arrives after its dialog closed, and saves the row it was opened with', async () => {
    render(<OrganizationsView />);
    await settle(searches[0], result(1, ['A']));
    const open = () => fireEvent.click(document.querySelector('.organization-row__main')!);
    open();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    open();
    await act(async () => details[0].resolve(testDetail('A', { name: 'Late page' })));
    expect(screen.getByText('Loading public organization details...')).toBeTruthy();
    expect(screen.queryByText('Late page')).toBeNull();

    await act(async () => details[1].resolve(testDetail('A', { name: 'Page name', memberCount: 999 })));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Save organization' }));
    const [saved] = JSON.parse(localStorage.getItem(persistedStatePrefix + 'organizations.favorites')!) as { name: string }[];
    expect(saved.name).toBe('Org A');
  });
});
