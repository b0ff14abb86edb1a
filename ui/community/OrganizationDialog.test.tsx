import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { OrganizationDialog } from './OrganizationDialog';
import type { OrganizationDetail, OrganizationMembersPage } from './organizationParsers';
import * as client from './organizationsClient';
import { deferred, testDetail, testMember, testOrganization, type Deferred } from './testOrganizations';
import { figureValue } from '../test/figureTiles';

vi.mock('./organizationsClient', () => ({
  loadOrganization: vi.fn(),
  loadOrganizationMembers: vi.fn(),
}));

let details: Deferred<OrganizationDetail>[];
let memberPages: (Deferred<OrganizationMembersPage> & { page: number })[];

beforeEach(() => {
  details = [];
  memberPages = [];
  vi.mocked(client.loadOrganization).mockImplementation(() => {
    const detail = deferred<OrganizationDetail>();
    details.push(detail);
    return detail.promise;
  });
  vi.mocked(client.loadOrganizationMembers).mockImplementation((_, page = 1) => {
    const answer = { ...deferred<OrganizationMembersPage>(), page };
    memberPages.push(answer);
    return answer.promise;
  });
});

const row = testOrganization('ABCD', { name: 'Red Fox', recruiting: false, rolePlay: true, language: '', memberCount: 1234 });

function openDialog(onClose = vi.fn()) {
  render(<OrganizationDialog row={row} saved={false} onToggleSave={vi.fn()} onClose={onClose} />);
  return onClose;
}

const tab = (label: string | RegExp) =>
  fireEvent.click(within(screen.getByRole('navigation', { name: 'Organization details' })).getByRole('button', { name: label }));
const answerDetail = (detail: OrganizationDetail) => act(async () => details[0].resolve(detail));
const answerMembers = (index: number, answer: OrganizationMembersPage | Error) =>
  act(async () => (answer instanceof Error ? memberPages[index].reject(answer) : memberPages[index].resolve(answer)));

describe('OrganizationDialog', () => {
  it('closes on Escape and on a press on the backdrop, not on a press inside that ends outside', () => {
    const onClose = openDialog();
    expect(screen.getByRole('dialog', { name: 'Red Fox' }).className).toBe('ship-dialog organization-dialog');
    fireEvent.mouseDown(screen.getByText('Public organization profile'));
    fireEvent.mouseUp(document.querySelector('.ship-dialog-backdrop')!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(document.querySelector('.ship-dialog-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('takes language, recruiting and role play from the row, and the member count from the row, then the page', async () => {
    openDialog();
    expect(screen.getByText('Loading public organization details...')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Members (1,234)' })).toBeTruthy();
    await answerDetail(
      testDetail('ABCD', {
        name: 'Red Fox',
        recruiting: true,
        memberCount: 1300,
        activities: ['Trading', 'Exploration'],
        history: 'Founded <b>2950</b>.\n\nStill here.',
      }),
    );
    expect(screen.getByRole('button', { name: 'Members (1,300)' })).toBeTruthy();
    expect([figureValue('Recruiting'), figureValue('Role play'), figureValue('Language'), figureValue('Reported members')]).toEqual(['No', 'Yes', 'Not listed', '1,300']);
    expect([...document.querySelectorAll('.organization-hero .ship-badge')].map((b) => b.textContent)).toEqual(['Corporation', 'Regular', 'Role play']);
    expect(screen.getByText('Trading / Exploration')).toBeTruthy();
    expect(screen.getByText('No public description was provided.')).toBeTruthy();

    tab('History');
    // outside text stays text
    expect(document.querySelector('.organization-prose p')?.textContent).toBe('Founded <b>2950</b>.\n\nStill here.');
    expect(document.querySelector('.organization-prose b')).toBeNull();
    tab('Charter');
    expect(screen.getByText('No public charter was provided.')).toBeTruthy();
  });

  it.each([
    ['javascript:alert(1)', ''],
    ['https://media.robertsspaceindustries.com/a b/banner.jpg', 'url("https://media.robertsspaceindustries.com/a%20b/banner.jpg")'],
  ])('shows the banner %s only when it is an outside address', async (bannerUrl, expected) => {
    openDialog();
    await answerDetail(testDetail('ABCD', { bannerUrl }));
    const background = (document.querySelector('.organization-hero') as HTMLElement).style.backgroundImage;
    if (expected) expect(background).toContain(expected);
    else expect(background).toBe('');
  });

  it('shows the privacy note alone after an empty first roster page of an organisation that reports members', async () => {
    openDialog();
    tab(/^Members/);
    expect(screen.getByText('Loading public member profiles...')).toBeTruthy();
    await answerMembers(0, { page: 1, members: [], hasMore: false });
    expect(screen.getByText('0 public profiles loaded / 1,234 members reported by RSI')).toBeTruthy();
    expect(document.querySelector('.organization-privacy-note')).not.toBeNull();
    expect(document.querySelector('.organization-member-list')).toBeNull();
    expect(screen.queryByText('Load more public members')).toBeNull();
    expect(screen.queryByText('No loaded members match these filters.')).toBeNull();
    tab('Overview');
    tab(/^Members/);
    expect(memberPages).toHaveLength(1);
  });

  it('asks for a failed first member page again when Members is chosen again, and merges later pages', async () => {
    openDialog();
    tab(/^Members/);
    await answerMembers(0, new Error(''));
    expect(screen.getByText('Roster unavailable')).toBeTruthy();
    expect(screen.getByText('Could not load the public member roster.')).toBeTruthy();
    tab(/^Members/);
    expect(memberPages.map((p) => p.page)).toEqual([1, 1]);
    expect(screen.queryByText('Roster unavailable')).toBeNull();

    await answerMembers(1, { page: 1, members: [testMember('Alice'), testMember('Bob', { rank: 'Officer' })], hasMore: true });
    fireEvent.click(screen.getByText('Load more public members'));
    expect((screen.getByText('Load more public members').closest('button') as HTMLButtonElement).disabled).toBe(true);
    await answerMembers(2, { page: 2, members: [testMember('alice', { rank: 'Director' }), testMember('Cy')], hasMore: true });
    expect([...document.querySelectorAll('.organization-member strong')].map((s) => s.textContent)).toEqual(['alice', 'Bob', 'Cy']);
    expect(screen.getByText('3 public profiles loaded / 1,234 members reported by RSI')).toBeTruthy();
    expect(memberPages[2].page).toBe(2);

    fireEvent.change(screen.getByPlaceholderText('Search loaded members'), { target: { value: 'nobody' } });
    expect(screen.getByText('No loaded members match these filters.')).toBeTruthy();
  });

  it('shows a failed page as "Details unavailable" while the roster still loads', async () => {
    openDialog();
    await act(async () => details[0].reject(new Error('RSI did not return a public organization profile. Check the Spectrum ID.')));
    expect(screen.getByText('Details unavailable')).toBeTruthy();
    expect(screen.queryByText('Loading public organization details...')).toBeNull();
    expect(document.querySelector('.organization-stat-grid')).toBeNull();
    tab(/^Members/);
    expect(memberPages).toHaveLength(1);
  });
});
