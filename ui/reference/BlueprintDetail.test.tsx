import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, rejects, removeFakeBridge } from '../test/fakeBridge';
import { askedFor, readApiFixture, stubFixtureFetch } from '../test/fixtureFetch';
import { BlueprintDetail, MaterialsTable, RequirementTree } from './BlueprintDetail';
import { blueprintDetailKey, missionKey, type Blueprint } from './blueprintsClient';
import { MissionDetails } from './MissionDetails';
import { holdFetches } from './testFetch';
import { blueprintRecord, fixtureVersion } from './testBlueprints';

afterEach(() => {
  localStorage.clear();
  removeFakeBridge();
  vi.unstubAllGlobals();
});

const rifleUuid = '3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b';
const missionUuid = '9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a';
const rifle = blueprintRecord({
  uuid: rifleUuid,
  output_name: 'Karna Rifle',
  game_version: fixtureVersion,
  ingredients: [{ name: 'Laranite', quantity_scu: 0.125 }],
});
const detailPath = (b: Blueprint) => `/api/sc-wiki/blueprints/${b.uuid}?version=${encodeURIComponent(b.game_version)}`;
const missionPath = `/api/sc-wiki/missions/${missionUuid}?version=${fixtureVersion}`;
const json = (body: unknown) => () => new Response(JSON.stringify(body));
const fixtureMission = async () => (JSON.parse(await readApiFixture(`sc-wiki/missions/${missionUuid}@version=${fixtureVersion}.json`)) as { data: Record<string, unknown> }).data;
const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
const alertText = () => screen.queryByRole('alert')?.textContent ?? null;

// Depth levels of nested nodes, each named by its level.
const nested = (levels: number): Record<string, unknown> =>
  Array.from({ length: levels }, (_, i) => levels - 1 - i).reduce<Record<string, unknown> | null>(
    (child, level) => ({ name: `Level ${level}`, ...(child ? { children: [child] } : { quantity: 1 }) }),
    null,
  )!;

describe('BlueprintDetail', () => {
  it('shows the fetched recipe, its missions, choices, tiers and returns', async () => {
    stubFixtureFetch();
    render(<BlueprintDetail blueprint={rifle} />);
    expect(screen.getByRole('status').textContent).toBe('Loading acquisition and quality details...');
    // the list record until the detail arrives
    expect(screen.getByText('Mission details not loaded.')).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect([...document.querySelectorAll('.bp-table')[0].querySelectorAll('td')].map((td) => td.textContent)).toEqual([
      'Laranite', '0.125 SCU', 'Rifle Frame', '2 item(s)',
    ]);
    const missions = [...document.querySelectorAll('.bp-missions > li')];
    expect(missions.map((li) => li.firstChild?.textContent)).toEqual(['Hired Muscle', 'Crash Site']);
    expect(missions[0].textContent).toContain('Hired Muscle (Mission reward)Faction, reputation & prerequisites');
    expect(missions[1].textContent).toContain('Faction and reputation details are not supplied for this mission.');
    const tree = text('.bp-tree');
    expect(tree).toContain('Barrel: Select 1 of 3');
    expect(tree).toContain('Laranite: 0.1 SCU; minimum quality 500');
    expect(tree).toContain('Damage: 0.9x at minimum quality to 1.1x at maximum quality');
    expect([...document.querySelectorAll('.bp-tier summary')].map((s) => s.textContent)).toEqual([
      'Tier index 0 | 1.5 min',
      'Tier index 1 | 2.5 min',
    ]);
    expect(screen.getByText('Dismantle returns')).toBeTruthy();
    const link = screen.getByRole('link', { name: /Open blueprint on Star Citizen Wiki/ });
    expect(link.getAttribute('href')).toBe(`https://api.star-citizen.wiki/blueprints/${rifleUuid}?version=${fixtureVersion}`);
    expect(link.getAttribute('target')).toBe('_blank');
  });

  it.each<[string, boolean, unknown, string]>([
    ['a message over a stored detail', true, new Error('Offline.'), 'Offline. Showing cached details. Retry'],
    ['a message and nothing stored', false, new Error('Offline.'), 'Offline. Acquisition details could not be checked. Retry'],
    ['no message over a stored detail', true, {}, 'Showing cached details. Retry'],
    ['no message and nothing stored', false, {}, 'Acquisition details could not be checked. Retry'],
  ])('words a failure with %s', async (_, hasStored, failure, alert) => {
    if (hasStored) localStorage.setItem(blueprintDetailKey(rifle), JSON.stringify({ ...rifle, unlocking_missions: [] }));
    stubFixtureFetch({ [detailPath(rifle)]: () => Promise.reject(failure) });
    render(<BlueprintDetail blueprint={rifle} />);
    await waitFor(() => expect(alertText()).toBe(alert));
    // the stored detail stays on screen
    expect(screen.queryByText('Acquisition unknown: no unlocking missions supplied.') !== null).toBe(hasStored);
  });

  it('fetches again on Retry, and cancels its fetch when the panel closes', async () => {
    const requests = holdFetches();
    const panel = render(<BlueprintDetail blueprint={rifle} />);
    await waitFor(() => expect(requests).toHaveLength(1));
    await act(async () => requests[0].answer(new Response('', { status: 503 })));
    await waitFor(() => expect(alertText()).toContain('HTTP 503'));
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(alertText()).toBeNull();
    await waitFor(() => expect(requests).toHaveLength(2));
    panel.unmount();
    expect(requests[1].signal?.aborted).toBe(true);
  });

  it('reads a blueprint available by default and with one tier', () => {
    holdFetches();
    render(<BlueprintDetail blueprint={blueprintRecord({ is_available_by_default: true, tiers: [{ tier_index: 0 }] })} />);
    expect(screen.getByText('Available by default according to this game version.')).toBeTruthy();
    expect(screen.getByText('No additional mission source supplied.')).toBeTruthy();
    expect(screen.queryByText('Additional tiers')).toBeNull();
    expect(screen.getByText('Material data not supplied.')).toBeTruthy();
  });

  it('draws nine levels of requirements, then a note', () => {
    render(<RequirementTree nodes={[nested(10)]} />);
    expect(document.querySelectorAll('.bp-tree')).toHaveLength(9);
    expect(screen.getByText('Level 8')).toBeTruthy();
    expect(screen.queryByText('Level 9')).toBeNull();
    expect(screen.getByText('Additional nesting: see source.')).toBeTruthy();
    render(<RequirementTree nodes={[{ children: [{ name: 'A' }, { name: 'B' }] }, { name: 'Plain' }]} />);
    expect(screen.getByText('Requirements').parentElement?.firstChild?.nextSibling?.textContent).toBe(': Required inputs');
  });

  it('names no material list', () => {
    render(<MaterialsTable materials={{ name: 'not a list' }} />);
    expect(screen.getByText('Material data not supplied.')).toBeTruthy();
  });
});

describe('missions of a blueprint', () => {
  it('loads a mission while its disclosure is open, and again after closing and opening it', async () => {
    const fetch = stubFixtureFetch();
    render(<BlueprintDetail blueprint={rifle} />);
    const disclosure = await screen.findByText('Faction, reputation & prerequisites');
    const details = disclosure.parentElement as HTMLDetailsElement;
    const toggle = async (open: boolean) => {
      details.open = open;
      await act(async () => details.dispatchEvent(new Event('toggle')));
    };
    await toggle(true);
    await waitFor(() => expect(text('.bp-facts')).not.toBeNull());
    const facts = [...document.querySelectorAll('.bp-facts > div')].map((d) => [d.querySelector('dt')?.textContent, d.querySelector('dd')?.textContent]);
    expect(facts).toEqual([
      ['Faction', 'Headhunters'],
      ['Mission giver', 'Ruto'],
      ['Legality', 'Illegal'],
      ['Required reputation', 'HeadhuntersMinimum standing: Applicant (rank begins at 1,500 reputation)Highest eligible standing: Enforcer (rank begins at 20,000 reputation)'],
      ['CrimeStat limits', 'Minimum: 0; maximum: 3'],
    ]);
    expect(text('.bp-prerequisite')).toBe('Required tags (1 required): Headhunters_Rank1Excluded tags: HostileLinked prerequisite missions:First Blood');
    expect(text('.bp-briefing p')).toBe('Protect the convoy.Report back.');
    expect(screen.getByRole('link', { name: /Open mission on Star Citizen Wiki/ }).getAttribute('href')).toBe(
      `https://api.star-citizen.wiki/missions/${missionUuid}?version=${fixtureVersion}`,
    );
    await toggle(false);
    expect(document.querySelector('.bp-mission')).toBeNull();
    await toggle(true);
    await waitFor(() => expect(askedFor(fetch).filter((url) => url === missionPath)).toHaveLength(2));
  });

  it('shows only the text of a briefing and reads an object as not supplied', async () => {
    const mission = await fixtureMission();
    const ran = vi.fn();
    (window as { ranBriefing?: () => void }).ranBriefing = ran;
    stubFixtureFetch({
      [missionPath]: json({
        data: {
          ...mission,
          description: '<img src=x onerror="ranBriefing()"><p>Go</p>',
          mission_giver: { name: 'Ruto' },
          faction: 'Headhunters',
          reputation_prerequisite: null,
          min_crime_stat: null,
          max_crime_stat: undefined,
          prerequisite_groups: [],
          work_in_progress: true,
        },
      }),
    });
    render(<MissionDetails missionId={missionUuid} version={fixtureVersion} />);
    await waitFor(() => expect(text('.bp-briefing p')).toBe('Go'));
    expect(document.querySelector('img')).toBeNull();
    const value = (term: string) => [...document.querySelectorAll('.bp-facts > div')].find((d) => d.querySelector('dt')?.textContent === term)?.querySelector('dd')?.textContent;
    expect(value('Mission giver')).toBe('Not supplied');
    expect(value('Faction')).toBe('Not supplied');
    expect(value('Required reputation')).toBe('Not supplied; this does not establish that no reputation is required.');
    expect(value('CrimeStat limits')).toBeUndefined();
    expect(screen.getByText('No prerequisite chain supplied.')).toBeTruthy();
    expect(screen.getByText('The source marks this mission as unreleased or work in progress.')).toBeTruthy();
    expect(ran).not.toHaveBeenCalled();
  });

  it('words a failed mission over stored data and without it', async () => {
    localStorage.setItem(missionKey(missionUuid, fixtureVersion), JSON.stringify({ ...(await fixtureMission()), uuid: missionUuid }));
    stubFixtureFetch({ [missionPath]: json({ data: {} }) });
    const first = render(<MissionDetails missionId={missionUuid} version={fixtureVersion} />);
    await waitFor(() => expect(alertText()).toBe('Mission data did not match this game version. Showing cached mission data. Retry'));
    expect(text('.bp-facts')).toContain('Headhunters');
    first.unmount();
    localStorage.clear();
    stubFixtureFetch({ [missionPath]: () => Promise.reject({}) });
    render(<MissionDetails missionId={missionUuid} version={fixtureVersion} />);
    await waitFor(() => expect(alertText()).toBe('Mission details unavailable. Retry'));
  });
});

describe('wiki links', () => {
  it('open in the browser from the desktop, with their own failure texts', async () => {
    const bridge = installFakeBridge({ 'plugin:opener|open_url': rejects('Not allowed.') });
    render(<MissionDetails missionId={missionUuid} version={fixtureVersion} />);
    render(<BlueprintDetail blueprint={rifle} />);
    const blueprintLink = screen.getByRole('link', { name: /Open blueprint/ });
    expect(fireEvent.click(blueprintLink)).toBe(false);
    await waitFor(() => expect(screen.getByText('Could not open the source in your browser.')).toBeTruthy());
    expect(fireEvent.click(screen.getByRole('link', { name: /Open mission/ }))).toBe(false);
    await waitFor(() => expect(screen.getByText('Could not open mission source.')).toBeTruthy());
    expect(bridge.callsOf('plugin:opener|open_url').map((args) => args.url)).toEqual([
      blueprintLink.getAttribute('href'),
      `https://api.star-citizen.wiki/missions/${missionUuid}?version=${fixtureVersion}`,
    ]);
  });

  it('are left to the anchor in the browser preview', () => {
    holdFetches();
    render(<BlueprintDetail blueprint={rifle} />);
    // the click is not prevented: the anchor opens its new tab
    expect(fireEvent.click(screen.getByRole('link', { name: /Open blueprint/ }))).toBe(true);
  });
});
