import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge, removeFakeBridge } from '../test/fakeBridge';
import { readApiFixture } from '../test/fixtureFetch';
import { shipDetailsKey } from './shipDetailsClient';
import { ShipDetailDialog } from './ShipDetailDialog';
import { specValue } from './shipFilters';
import { ShipsView } from './ShipsView';
import { holdFetches } from './testFetch';
import { auroraUuid, testAurora, testShip } from './testShips';
import type { Ship } from './shipsClient';
import { figureValue } from '../test/figureTiles';

afterEach(() => {
  localStorage.clear();
  removeFakeBridge();
});

const shop = (terminal: string, price: number) => ({ terminal, location: 'Area18, ArcCorp, Stanton', price });
const aurora = testAurora({ roles: ['Starter', 'Cargo', 'Exploration'], pledgeUrl: null, purchaseLocations: [shop('New Deal', 45000)] });
const cutlass = testShip({ id: 81, uuid: 'cutlass-uuid', name: 'Cutlass Black', roles: [] });

const auroraAnswer = async () => new Response(await readApiFixture(`sc-wiki/vehicles/${auroraUuid}@include=ports,components.json`));
const dialog = () => screen.getByRole('dialog');
const tab = (name: string) => fireEvent.click(within(screen.getByRole('navigation', { name: 'Ship detail sections' })).getByText(name));
const tabLine = () => document.querySelector('.ship-tab-loading')?.textContent ?? null;
const heroError = () => document.querySelector('.ship-dialog__hero .inline-error')?.textContent ?? null;
const tableRows = (heading: string): string[][] | string | undefined => {
  const section = [...document.querySelectorAll('.ship-detail-section')].find((s) => s.querySelector('h3')?.textContent === heading)!;
  const table = section.querySelector('table');
  if (!table) return section.querySelector('.ship-empty-price')?.textContent;
  return [...table.querySelectorAll('tbody tr')].map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent ?? ''));
};

function openDialog(ship: Ship = aurora) {
  const requests = holdFetches();
  const view = render(<ShipDetailDialog ship={ship} onClose={() => undefined} />);
  return { requests, ...view };
}

describe('ShipDetailDialog', () => {
  it('opens from a card and closes on Escape or a press on the backdrop, giving the focus back and the page its scrolling', async () => {
    holdFetches();
    render(<ShipsView snapshot={{ fetchedAt: '2026-12-16T10:00:00.000Z', ships: [aurora, cutlass] }} isLoading={false} />);
    const card = screen.getByText('Aurora MR').closest('button')!;
    card.focus();
    fireEvent.click(card);
    expect(screen.getByRole('dialog', { name: 'Aurora MR' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close ship details' }));
    expect(document.body.style.overflow).toBe('hidden');

    fireEvent.mouseDown(screen.getByText('Core specifications'));
    fireEvent.mouseUp(document.querySelector('.ship-dialog-backdrop')!);
    expect(screen.queryByRole('dialog')).not.toBeNull();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(card);
    expect(document.body.style.overflow).toBe('');

    fireEvent.click(screen.getByText('Cutlass Black').closest('button')!);
    fireEvent.mouseDown(document.querySelector('.ship-dialog-backdrop')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows what the ship list knows while the detail loads, then the wiki figures', async () => {
    const { requests } = openDialog();
    expect(within(dialog()).getByText('Roberts Space Industries')).toBeTruthy();
    expect([...document.querySelectorAll('.ship-detail-badges .ship-badge')].map((b) => b.textContent)).toEqual([
      'Ship',
      'Starter',
      'Starter / Cargo',
    ]);
    expect(document.querySelector('.ship-dialog__hero .inline-loading')?.textContent).toBe(' Loading specifications...');
    expect([figureValue('Crew'), figureValue('Cargo'), figureValue('Dimensions'), figureValue('Mass'), figureValue('SCM / NAV'), figureValue('Pad size')]).toEqual([
      '1',
      '3 SCU',
      '18 x 10.2 x 4 m',
      '25,100 kg',
      'Loading',
      'XS',
    ]);
    expect(tabLine()).toBeNull();
    tab('Weapons');
    expect(tabLine()).toBe('Loading detailed specifications...');
    tab('Availability');
    expect(tableRows('Buy in game')).toEqual([['New Deal', 'Area18, ArcCorp, Stanton', '45,000 aUEC']]);
    expect(tableRows('Rent in game')).toBe('This vehicle is not currently listed for rental.');
    expect(tabLine()).toBe('Loading detailed specifications...');
    expect(screen.getByRole('button', { name: 'Availability' }).getAttribute('aria-current')).toBe('page');
    expect(screen.queryByText('Open Wiki')).toBeNull();

    await act(async () => requests[0].answer(await auroraAnswer()));
    await waitFor(() => expect(tabLine()).toBeNull());
    expect(document.querySelector('.ship-detail-description')?.textContent).toBe('The Aurora MR is a dependable starter.');
    expect([...document.querySelectorAll('.ship-detail-badges .ship-badge')].map((b) => b.textContent)).toEqual(['Ship', 'Combat', 'Light Fighter']);
    tab('Overview');
    expect([figureValue('Cargo'), figureValue('Mass'), figureValue('SCM / NAV'), figureValue('Inventory'), figureValue('Beds / medical')]).toEqual([
      '3 SCU',
      '25,413 kg',
      '210 / 1,160 m/s',
      '1.5 SCU',
      '1 / None',
    ]);
    expect(document.querySelector('.ship-dialog__footer')?.textContent).toContain('UEX market data · Wiki specs 4.2.1-LIVE');
    expect(screen.getByText('Open Wiki').closest('a')?.getAttribute('href')).toBe('https://api.star-citizen.wiki/vehicles/aurora-mr');
    expect(screen.getByText('RSI Pledge Store').closest('a')?.getAttribute('href')).toBe(
      'https://robertsspaceindustries.com/pledge/ships/aurora/Aurora-MR',
    );
  });

  it('fills the weapons, systems and propulsion tables', async () => {
    const { requests } = openDialog();
    await act(async () => requests[0].answer(await auroraAnswer()));
    await waitFor(() => expect(figureValue('SCM / NAV')).not.toBe('Loading'));

    tab('Weapons');
    expect([figureValue('Pilot DPS'), figureValue('Turret DPS'), figureValue('Missiles')]).toEqual(['892.25', 'Not listed', '4']);
    expect(tableRows('Equipped weapons')).toEqual([
      [
        'CF-227 Badger RepeaterKlaus & Werner',
        'Weapon',
        'Pilot controlled',
        'S2',
        '2',
        'Type: Laser Repeater · Range: 1,500 m · Rate of fire: 800 RPM · Damage / shot: 18.75 · Burst DPS: 1,234.57 · Sustained DPS: 310',
      ],
      ['M4A Cannon', 'Weapon', 'Manned turret', 'S3', '1', 'Type: Laser Cannon'],
    ]);
    expect(tableRows('Turrets')).toEqual([
      ['Manned turretSize 3', 'Manned', '2 · S3, S3', 'M4A Cannon', '640.5 · 420 sustained'],
      ['PDC ArraySize not listed', 'Point defense · Pilot slaveable', '1 · S1', 'Not equipped', 'Not listed'],
    ]);
    expect(tableRows('Missiles and racks')).toHaveLength(2);

    tab('Systems');
    expect([figureValue('Shield faces'), figureValue('Shield regeneration'), figureValue('IR / EM signature')]).toEqual(['Bubble', '153 HP/s', '0 / 2,400']);
    expect(tableRows('Installed systems and avionics')).toEqual([
      ['JS-300Amon & Reese Co.', 'Power Plant', 'S1', '1', 'Standard loadout'],
      ['BracerJuno Starwerk', 'Cooler Unit', 'S1', '2', 'Standard loadout'],
      ['Palisade', 'Shield', 'S1', '1', 'Standard loadout'],
    ]);

    tab('Propulsion');
    expect([figureValue('Pitch / yaw / roll'), figureValue('Quantum range'), figureValue('Fuel intake')]).toEqual([
      '72 / 60 / 140 deg/s',
      '51,000,000,000 m',
      '0 /s',
    ]);
    expect(tableRows('Thrusters')).toEqual([
      ['Main', '2', '1.25 MN', '6.5 g'],
      ['Maneuver', '8', '0.15 MN', '3.1 g'],
    ]);
    expect((tableRows('Installed propulsion systems') as string[][]).map((row) => row[1])).toEqual(['Quantum Drive', 'Fuel Tank']);
  });

  it('shows the empty texts of a vehicle the wiki lists without equipment', async () => {
    const { requests } = openDialog(cutlass);
    await act(async () => requests[0].answer(Response.json({ data: { pledge_url: 'javascript:alert(1)' } })));
    await waitFor(() => expect(figureValue('SCM / NAV')).not.toBe('Loading'));
    expect(screen.queryByText('RSI Pledge Store')).toBeNull();
    tab('Weapons');
    expect(['Equipped weapons', 'Turrets', 'Missiles and racks'].map(tableRows)).toEqual([
      'No equipped gun details are listed for this vehicle.',
      'No manned, remote, or point-defense turret details are listed for this vehicle.',
      'No equipped missile details are listed for this vehicle.',
    ]);
    tab('Systems');
    expect(tableRows('Installed systems and avionics')).toBe('No installed system details are listed for this vehicle.');
    tab('Propulsion');
    expect(['Thrusters', 'Installed propulsion systems'].map(tableRows)).toEqual([
      'No thruster group details are listed for this vehicle.',
      'No installed propulsion component details are listed for this vehicle.',
    ]);
  });

  it.each([
    ['a 404', () => new Response('', { status: 404 }), 'Ship data source returned 404.'],
    ['an answer without data', () => Response.json({ meta: {} }), 'Could not load ship details.'],
  ])('after %s keeps the ship list figures and marks the tabs unavailable', async (_, answer, message) => {
    const { requests } = openDialog();
    await act(async () => requests[0].answer(answer()));
    await waitFor(() => expect(heroError()).toBe(`${message} Basic UEX information is still shown below.`));
    expect(document.querySelector('.ship-dialog__hero .inline-loading')).toBeNull();
    expect([figureValue('Crew'), figureValue('SCM / NAV')]).toEqual(['1', 'Loading']);
    tab('Systems');
    expect(tabLine()).toBe('Detailed specifications are unavailable for this vehicle.');
    tab('Availability');
    expect(tableRows('Buy in game')).toHaveLength(1);
    expect(localStorage.getItem(shipDetailsKey)).toBeNull();
  });

  it('shows only the newest vehicle\'s detail, back on Overview, and still caches the late one', async () => {
    const { requests, rerender } = openDialog();
    tab('Weapons');
    rerender(<ShipDetailDialog ship={cutlass} onClose={() => undefined} />);
    expect(screen.getByRole('button', { name: 'Overview' }).className).toBe('active');
    await act(async () => requests[0].answer(await auroraAnswer()));
    await waitFor(() => expect(Object.keys(JSON.parse(localStorage.getItem(shipDetailsKey) ?? '{}'))).toEqual([auroraUuid]));
    expect(figureValue('SCM / NAV')).toBe('Loading');
    expect(screen.getByRole('dialog', { name: 'Cutlass Black' })).toBeTruthy();
    expect(requests.map((r) => r.url)).toEqual([
      `/api/sc-wiki/vehicles/${auroraUuid}?include=ports,components`,
      '/api/sc-wiki/vehicles/cutlass-uuid?include=ports,components',
    ]);
  });

  it('searches the video site in the browser and tells when that fails', async () => {
    const bridge = installFakeBridge({
      'plugin:opener|open_url': () => {
        throw 'refused';
      },
    });
    render(<ShipDetailDialog ship={testShip({ name: 'Cutlass Black' })} onClose={() => undefined} />);
    tab('Videos');
    expect(screen.getByText('Star Citizen Cutlass Black review tour')).toBeTruthy();
    const link = screen.getByText('Search YouTube').closest('a')!;
    expect(link.getAttribute('href')).toBe('https://www.youtube.com/results?search_query=Star+Citizen+Cutlass+Black+review+tour');
    expect(fireEvent.click(link)).toBe(false);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Could not open YouTube in your browser. Please try again.'));
    expect(bridge.callsOf('plugin:opener|open_url')).toEqual([{ url: link.getAttribute('href') }]);
    expect(tabLine()).toBeNull();
  });
});

describe('specValue', () => {
  it.each([
    [0, 'HP', true, 'Not listed'],
    [Number.NaN, '', false, 'Not listed'],
    [undefined, 'SCU', false, 'Not listed'],
    [1234.567, 'SCU', false, '1,234.57 SCU'],
    [1234.567, 'HP', true, '1,235 HP'],
    [0.5, '', false, '0.5'],
  ])('%s %s (whole %s) → %s', (value, unit, whole, text) => {
    expect(specValue(value, unit, whole)).toBe(text);
  });
});
