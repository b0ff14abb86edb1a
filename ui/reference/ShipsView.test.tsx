import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { persistedStatePrefix } from '../frame/persistedState';
import type { ShipSnapshot } from './shipsClient';
import { ShipsView } from './ShipsView';
import { testShip } from './testShips';

afterEach(() => localStorage.clear());

const snapshotOf = (count: number): ShipSnapshot => ({
  fetchedAt: '2026-12-16T10:00:00.000Z',
  ships: Array.from({ length: count }, (_, i) =>
    testShip({ id: i + 1, name: `Ship ${String(i + 1).padStart(2, '0')}`, manufacturer: i % 2 ? 'Anvil' : 'Drake' }),
  ),
});

const cards = () => document.querySelectorAll('.ship-card').length;
const heading = () => document.querySelector('.ships-heading > p')?.textContent;
// by its caption (getByLabelText is slow over a grid of cards)
const select = (caption: string) =>
  [...document.querySelectorAll('.ship-filter-select')]
    .find((field) => field.querySelector('label')?.textContent === caption)!
    .querySelector('select')!;

describe('ShipsView', () => {
  it('reads "0 of 0 vehicles" with no notice without a snapshot; no notice while loading', () => {
    const { rerender } = render(<ShipsView snapshot={null} isLoading={false} />);
    expect(heading()).toBe('0 of 0 vehicles');
    expect(screen.queryByText('No matching ships')).toBeNull();

    localStorage.setItem(`${persistedStatePrefix}ships.search`, JSON.stringify('no such ship'));
    rerender(<></>);
    rerender(<ShipsView snapshot={snapshotOf(3)} isLoading={true} />);
    expect(heading()).toBe('0 of 3 vehicles');
    expect(screen.queryByText('No matching ships')).toBeNull();
    rerender(<ShipsView snapshot={snapshotOf(3)} isLoading={false} />);
    expect(screen.getByText('No matching ships')).toBeTruthy();
    expect(screen.getByText('Adjust or reset the current filters.')).toBeTruthy();
  });

  it('loads 24 more, keeps the count across a remount and goes back to 24 when the sort changes', () => {
    const snapshot = snapshotOf(60);
    const first = render(<ShipsView snapshot={snapshot} isLoading={false} />);
    expect(cards()).toBe(24);
    fireEvent.click(screen.getByText('Load more ships'));
    expect(cards()).toBe(48);
    first.unmount();

    render(<ShipsView snapshot={snapshot} isLoading={false} />);
    expect(cards()).toBe(48);
    fireEvent.change(select('Sort'), { target: { value: 'cargo' } });
    expect(cards()).toBe(24);
    fireEvent.click(screen.getByText('Load more ships'));
    fireEvent.click(screen.getByText('Load more ships'));
    expect(cards()).toBe(60);
    expect(screen.queryByText('Load more ships')).toBeNull();
  });

  it('filters from the panel and resets every filter', () => {
    render(<ShipsView snapshot={snapshotOf(6)} isLoading={false} />);
    expect([...select('Manufacturer').options].map((o) => o.text)).toEqual(['All manufacturers', 'Anvil', 'Drake']);
    fireEvent.change(select('Manufacturer'), { target: { value: 'Anvil' } });
    fireEvent.change(screen.getByPlaceholderText('Search ships'), { target: { value: 'ship 0' } });
    fireEvent.change(select('Sort'), { target: { value: 'crew' } });
    expect(heading()).toBe('3 of 6 vehicles');

    fireEvent.click(screen.getByText('Reset'));
    expect(heading()).toBe('6 of 6 vehicles');
    expect(
      ['Manufacturer', 'Role', 'Type', 'Availability', 'Sort'].map((caption) => select(caption).value),
    ).toEqual(['all', 'all', 'all', 'all', 'name']);
    expect((screen.getByPlaceholderText('Search ships') as HTMLInputElement).value).toBe('');
  });

  it('shows a stored choice the list no longer holds as chosen, not as "all"', () => {
    localStorage.setItem(`${persistedStatePrefix}ships.manufacturer`, JSON.stringify('Gone Shipyards'));
    render(<ShipsView snapshot={snapshotOf(2)} isLoading={false} />);
    expect(select('Manufacturer').selectedOptions[0].text).toBe('Gone Shipyards');
    expect(heading()).toBe('0 of 2 vehicles');
  });

  it('shows vehicles of a repeated id once each', () => {
    const errors = vi.spyOn(console, 'error');
    const ships = [testShip({ id: 7, name: 'Twin A' }), testShip({ id: 7, name: 'Twin B' })];
    render(<ShipsView snapshot={{ fetchedAt: '2026-12-16T10:00:00.000Z', ships }} isLoading={false} />);
    expect([...document.querySelectorAll('.ship-card__name')].map((n) => n.textContent)).toEqual(['Twin A', 'Twin B']);
    expect(errors).not.toHaveBeenCalled();
  });

  it('words a card: badges, stats and the rental price of a vehicle only for rent', () => {
    const ship = testShip({
      name: 'Cyclone',
      manufacturer: 'Tumbril',
      kind: 'Ground Vehicle',
      crewMin: 2,
      crewMax: 4,
      cargoCapacity: 1.256,
      length: 6.25,
      rentalLocations: [{ terminal: 'T', location: 'L', price: 12500 }],
    });
    render(<ShipsView snapshot={{ fetchedAt: '2026-12-16T10:00:00.000Z', ships: [ship] }} isLoading={false} />);
    const card = document.querySelector('.ship-card')!;
    expect([...card.querySelectorAll('.ship-badge')].map((b) => b.textContent)).toEqual(['Ground Vehicle', 'Flight Ready']);
    expect([...card.querySelectorAll('.ship-card__stats > span')].map((s) => s.textContent)).toEqual(['2-4', '1.26 SCU', '6.25 m']);
    expect(card.querySelector('.ship-card__price')?.textContent).toBe('Rent from 12,500 aUEC');
    fireEvent.change(select('Availability'), { target: { value: 'purchase' } });
    expect(cards()).toBe(0);
  });
});
