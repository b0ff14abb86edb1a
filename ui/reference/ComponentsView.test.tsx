import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ComponentDetailDialog } from './ComponentDetailDialog';
import type { ComponentSnapshot, ShipComponent } from './componentsClient';
import { ComponentsView } from './ComponentsView';
import { ComponentVisual } from './ComponentVisual';
import { holdFetches, pictureBytes } from './testFetch';
import { testComponent } from './testComponents';
import { figureValue } from '../test/figureTiles';

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

const fetchedAt = '2026-12-16T10:00:00.000Z';
const snapshotOf = (components: ShipComponent[]): ComponentSnapshot => ({ fetchedAt, components });
const numbered = (count: number) =>
  snapshotOf(Array.from({ length: count }, (_, i) => testComponent({ id: i + 1, name: `Part ${String(i + 1).padStart(2, '0')}` })));

const cards = () => document.querySelectorAll('.component-card').length;
const heading = () => document.querySelector('.components-section .ships-heading > p')?.textContent;
const select = (caption: string) =>
  [...document.querySelectorAll('.ship-filter-select')]
    .find((field) => field.querySelector('label')?.textContent === caption)!
    .querySelector('select')!;

describe('ComponentsView', () => {
  it('reads "0 of 0 components" without a snapshot and shows the notice only when loaded', () => {
    const { rerender } = render(<ComponentsView snapshot={null} isLoading={false} />);
    expect(heading()).toBe('0 of 0 components');
    expect(screen.queryByText('No matching components')).toBeNull();

    fireEvent.change(screen.getByPlaceholderText('Search components'), { target: { value: 'no such part' } });
    rerender(<ComponentsView snapshot={numbered(3)} isLoading={true} />);
    expect(screen.queryByText('No matching components')).toBeNull();
    rerender(<ComponentsView snapshot={numbered(3)} isLoading={false} />);
    expect(heading()).toBe('0 of 3 components');
    expect(screen.getByText('No matching components')).toBeTruthy();
  });

  it('loads 24 more, keeps the count across a remount and goes back to 24 on a filter change', () => {
    const snapshot = numbered(50);
    const first = render(<ComponentsView snapshot={snapshot} isLoading={false} />);
    expect(cards()).toBe(24);
    fireEvent.click(screen.getByText('Load more components'));
    expect(cards()).toBe(48);
    first.unmount();
    render(<ComponentsView snapshot={snapshot} isLoading={false} />);
    expect(cards()).toBe(48);
    fireEvent.change(select('Size'), { target: { value: '1' } });
    expect(cards()).toBe(24);
  });

  it('offers sizes in numeric order with "—" once, and resets every filter', () => {
    const sizes = ['10', '1', '—', '2', '—'];
    render(<ComponentsView snapshot={snapshotOf(sizes.map((size, i) => testComponent({ id: i, size })))} isLoading={false} />);
    expect([...select('Size').options].map((o) => o.text)).toEqual(['All sizes', 'Size 1', 'Size 2', 'Size 10', 'Size —']);
    fireEvent.change(select('Size'), { target: { value: '—' } });
    fireEvent.change(select('Availability'), { target: { value: 'unlisted' } });
    fireEvent.change(select('Sort'), { target: { value: 'price' } });
    expect(heading()).toBe('2 of 5 components');
    fireEvent.click(screen.getByText('Reset'));
    expect(['Manufacturer', 'Category', 'Size', 'Availability', 'Sort'].map((c) => select(c).value)).toEqual([
      'all',
      'all',
      'all',
      'all',
      'name',
    ]);
    expect(heading()).toBe('5 of 5 components');
  });

  it.each<[string, Partial<ShipComponent>, string, string]>([
    ['a cannon', { section: 'Vehicle Weapons', category: 'Cannon' }, 'weapons', 'lucide-crosshair'],
    ['a cooler', { section: 'Systems', category: 'Cooler' }, 'systems', 'lucide-fan'],
    ['a jump module', { section: 'Propulsion', category: 'Jump Modules' }, 'propulsion', 'lucide-rocket'],
    ['something else', { section: 'Cargo', category: 'Storage' }, 'utility', 'lucide-cpu'],
  ])('draws the card of %s', (_name, fields, group, icon) => {
    const component = testComponent({ ...fields, purchaseLocations: [{ terminal: 'T', location: 'L', price: 12500 }] });
    render(<ComponentsView snapshot={snapshotOf([component])} isLoading={false} />);
    const visual = document.querySelector('.component-card__visual')!;
    expect(visual.className).toBe(`component-card__visual component-card__visual--${group}`);
    expect(visual.querySelector('svg')?.classList.contains(icon)).toBe(true);
    expect([...document.querySelectorAll('.component-card__stats > span')].map((s) => s.textContent)).toEqual(['Size 1', '1 shops']);
    expect(document.querySelector('.ship-card__price')?.textContent).toBe('From 12,500 aUEC');
  });

  it('shows under "Not sold in game" exactly the cards that read so', () => {
    const shop = [{ terminal: 'T', location: 'L', price: 1 }];
    const list = [testComponent({ id: 1, name: 'A', purchaseLocations: shop }), testComponent({ id: 2, name: 'B' })];
    render(<ComponentsView snapshot={snapshotOf(list)} isLoading={false} />);
    fireEvent.change(select('Availability'), { target: { value: 'unlisted' } });
    expect([...document.querySelectorAll('.ship-card__price')].map((p) => p.textContent)).toEqual(['Not sold in game']);
  });

  it('opens the dialog of a card without asking for pictures and closes it', async () => {
    const requests = holdFetches();
    const component = testComponent({ name: 'Bracer', manufacturer: 'Aegis Dynamics', uuid: 'u-1' });
    render(<ComponentsView snapshot={snapshotOf([component])} isLoading={false} />);
    expect(requests).toHaveLength(0);
    fireEvent.click(document.querySelector('.component-card')!);
    const dialog = screen.getByRole('dialog', { name: 'Bracer' });
    expect(dialog.className).toBe('ship-dialog component-dialog');
    expect(dialog.querySelector('.eyebrow')?.textContent).toBe('Aegis Dynamics');
    expect(requests.map((r) => r.url)).toEqual(['/api/sc-wiki/items/u-1']);
    fireEvent.click(screen.getByRole('button', { name: 'Close component details' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    // closing ends the request
    expect(requests[0].signal?.aborted).toBe(true);
  });
});

describe('ComponentDetailDialog', () => {
  const shops = [{ terminal: 'Platinum Bay', location: 'Everus Harbor, Hurston, Stanton', price: 7300 }];
  const bracer = testComponent({ name: 'Bracer', uuid: 'u-bracer', size: '1', category: 'Coolers', gameVersion: '4.2', purchaseLocations: shops });
  const record = {
    uuid: 'u-bracer',
    type_label: 'Cooler',
    size: 2,
    grade: 'B',
    class: 'Civilian',
    mass: 1234.5,
    durability: { health: 800 },
    description: { en_EN: 'A *cold* cooler.' },
    cooler: { cooling_rate: 1500 },
    version: '4.2.1',
    slug: 'bracer',
  };
  const shopRows = () => [...document.querySelectorAll('.ship-price-table tbody tr')].map((r) => r.textContent);
  const footer = () => document.querySelector('.ship-dialog__footer');

  it('shows the list’s facts at once and fills in the detail when it arrives', async () => {
    const requests = holdFetches();
    render(<ComponentDetailDialog component={bracer} onClose={() => undefined} />);
    expect(screen.getByText('Loading specifications...')).toBeTruthy();
    expect(['Size', 'Grade', 'Class', 'Mass', 'Health', 'Repairable'].map((label) => figureValue(label))).toEqual(['S1', 'Loading', 'Loading', 'Loading', 'Loading', 'Unknown']);
    expect(shopRows()).toEqual(['Platinum BayEverus Harbor, Hurston, Stanton7,300 aUEC']);
    expect(footer()?.textContent).toBe('UEX market data · Wiki specs 4.2');
    expect(screen.queryByText('Performance')).toBeNull();

    await act(async () => requests[0].answer(Response.json({ data: record })));
    await waitFor(() => expect(figureValue('Grade')).toBe('B'));
    expect(['Size', 'Class', 'Mass', 'Health', 'Repairable'].map((label) => figureValue(label))).toEqual(['S2', 'Civilian', '1,234.5 kg', '800 HP', 'Unknown']);
    expect([...document.querySelectorAll('.ship-detail-badges .ship-badge')].map((b) => b.textContent)).toEqual([
      'Ship Components',
      'Cooler',
      'Size 2',
    ]);
    expect(screen.getByText('A cold cooler.')).toBeTruthy();
    expect(screen.queryByText('Loading specifications...')).toBeNull();
    expect(figureValue('Cooling generation')).toBe('1,500 cool/s');
    expect(footer()?.textContent).toBe('UEX market data · Wiki specs 4.2.1Open Wiki');
    expect(screen.getByRole('link', { name: 'Open Wiki' }).getAttribute('href')).toBe('https://api.star-citizen.wiki/items/bracer');
  });

  it.each<[string, () => Response, string]>([
    ['a failing source', () => new Response('', { status: 503 }), 'Component source returned 503.'],
    ['an answer without data', () => Response.json({ meta: {} }), 'Could not load component details.'],
  ])('words %s in the hero and still shows the shops', async (_name, answer, message) => {
    const requests = holdFetches();
    render(<ComponentDetailDialog component={bracer} onClose={() => undefined} />);
    await act(async () => requests[0].answer(answer()));
    await waitFor(() => expect(document.querySelector('.inline-error')?.textContent).toBe(`${message} Basic UEX information is still shown below.`));
    expect(screen.queryByText('Loading specifications...')).toBeNull();
    expect(['Grade', 'Class', 'Mass', 'Health'].map((label) => figureValue(label))).toEqual(['Loading', 'Loading', 'Loading', 'Loading']);
    expect(shopRows()).toHaveLength(1);
    expect(screen.queryByRole('link', { name: 'Open Wiki' })).toBeNull();
  });

  it('words a component without a uuid and one without shops', async () => {
    const fetch = holdFetches();
    render(<ComponentDetailDialog component={testComponent({ name: 'Loose' })} onClose={() => undefined} />);
    await waitFor(() => expect(document.querySelector('.inline-error')).not.toBeNull());
    expect(document.querySelector('.inline-error')?.textContent).toContain('Detailed specifications are not available for this component.');
    expect(screen.getByText('This component is not currently listed for in-game purchase.')).toBeTruthy();
    expect(fetch).toHaveLength(0);
  });

  it('links the item page in place of a "javascript:" address and reads repairable as sent', async () => {
    const requests = holdFetches();
    render(<ComponentDetailDialog component={bracer} onClose={() => undefined} />);
    const answer = { ...record, web_url: 'javascript:alert(1)', durability: { health: 1, repairable: false } };
    await act(async () => requests[0].answer(Response.json({ data: answer })));
    await waitFor(() => expect(figureValue('Repairable')).toBe('No'));
    expect([...document.querySelectorAll('.component-dialog a')].map((link) => link.getAttribute('href'))).toEqual([
      'https://api.star-citizen.wiki/items/bracer',
    ]);
  });

  it('drops the detail of a component it no longer shows', async () => {
    const requests = holdFetches();
    const other = testComponent({ name: 'Other', uuid: 'u-other' });
    const { rerender } = render(<ComponentDetailDialog component={bracer} onClose={() => undefined} />);
    rerender(<ComponentDetailDialog component={other} onClose={() => undefined} />);
    expect(requests.map((r) => r.url)).toEqual(['/api/sc-wiki/items/u-bracer', '/api/sc-wiki/items/u-other']);
    await act(async () => requests[0].answer(Response.json({ data: record })));
    expect(figureValue('Grade')).toBe('Loading');
    expect(document.querySelector('.inline-error')).toBeNull();
    await act(async () => requests[1].answer(Response.json({ data: { grade: 'C' } })));
    await waitFor(() => expect(figureValue('Grade')).toBe('C'));
  });
});

describe('ComponentVisual', () => {
  const cooler = { name: 'Bracer', section: 'Systems', category: 'Cooler' };
  const png = () => new Response(pictureBytes, { headers: { 'content-type': 'image/png' } });

  it('shows the picture of its current address only, and the icon when one fails', async () => {
    const requests = holdFetches();
    const first = 'https://finder.cstone.space/visual/first.png';
    const second = 'https://finder.cstone.space/visual/second.png';
    const { rerender } = render(<ComponentVisual component={cooler} imageUrl={first} />);
    rerender(<ComponentVisual component={cooler} imageUrl={second} />);
    await act(async () => requests[0].answer(png()));
    expect(document.querySelector('.component-card__visual img')).toBeNull();
    await act(async () => requests[1].answer(png()));
    await waitFor(() => expect(document.querySelector('.component-card__visual img')?.getAttribute('src')).toMatch(/^data:image\/png;base64,/));

    fireEvent.error(document.querySelector('.component-card__visual img')!);
    expect(document.querySelector('.component-card__visual .lucide-fan')).not.toBeNull();
    rerender(<ComponentVisual component={cooler} imageUrl="https://finder.cstone.space/visual/broken.png" />);
    await act(async () => requests[2].answer(new Response('', { status: 404 })));
    expect(document.querySelector('.component-card__visual img')).toBeNull();
    expect(document.querySelector('.component-card__visual .lucide-fan')).not.toBeNull();
  });
});
