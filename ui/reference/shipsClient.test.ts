import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { askedFor, readApiFixture, readRealFormFixture, stubFixtureFetch } from '../test/fixtureFetch';
import {
  buildShipSnapshot,
  fetchShipSnapshot,
  loadShipSnapshot,
  readCrew,
  shipRequests,
  shipsSnapshotKey,
  type ShipAnswers,
  type ShipSnapshot,
} from './shipsClient';
import { useShips } from './useShips';

const fetchedAt = '2026-12-16T10:00:00.000Z';

async function fixtureAnswers(): Promise<ShipAnswers> {
  const files: ShipAnswers = {
    vehicles: 'vehicles.json',
    purchases: 'vehicles_purchases_prices_all.json',
    rentals: 'vehicles_rentals_prices_all.json',
    buyTerminals: 'terminals@type=vehicle_buy.json',
    rentalTerminals: 'terminals@type=vehicle_rent.json',
  };
  const entries = await Promise.all(
    Object.entries(files).map(async ([name, file]) => [name, JSON.parse(await readApiFixture(`uex/${file}`))]),
  );
  return Object.fromEntries(entries) as ShipAnswers;
}

const ok = (data: unknown) => ({ status: 'ok', data });

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('ship snapshot', () => {
  it('builds the fixture: listed vehicles, roles, crew, pictures and shops', async () => {
    const { ships } = buildShipSnapshot(await fixtureAnswers(), fetchedAt);
    // add-ons, vehicles that are neither ship nor ground vehicle, and non-records are left out
    expect(ships.map((s) => s.name)).toEqual(['Aurora MR', 'Cutlass Black', 'Cyclone', 'Hammerhead', 'Nova']);
    const [aurora, cutlass, cyclone, hammerhead, nova] = ships;
    expect(aurora).toEqual({
      id: 5,
      uuid: 'bd8a6e3a-0f5a-4a46-9b63-2b1b4f0a2d11',
      slug: 'aurora-mr',
      name: 'Aurora MR',
      fullName: 'RSI Aurora MR',
      manufacturer: 'Roberts Space Industries',
      kind: 'Ship',
      roles: ['Starter', 'Cargo'],
      isConcept: false,
      cargoCapacity: 3,
      crewMin: 1,
      crewMax: 1,
      mass: 25100,
      length: 18,
      width: 10.2,
      height: 4,
      padType: 'XS',
      imageUrl: '/ships/5.jpg',
      fallbackImageUrl: 'https://assets.uexcorp.space/data/vehicles/aurora-mr.jpg',
      pledgeUrl: 'https://robertsspaceindustries.com/pledge/ships/aurora/Aurora-MR',
      gameVersion: '4.2',
      // cheapest first, equal prices in the rows' order; terminal 102 is the rental list's record
      purchaseLocations: [
        { terminal: 'Astro Armada - Area18', location: 'Area18, ArcCorp, Stanton', price: 45000 },
        { terminal: 'New Deal - Lorville', location: 'Lorville, Stanton', price: 48000 },
        { terminal: "Teach's Ship Shop - Levski", location: 'Levski, Delamar, Nyx', price: 48000 },
      ],
      rentalLocations: [{ terminal: 'Astro Armada - Area18', location: 'Area18, ArcCorp, Stanton', price: 2400 }],
    });
    expect(cutlass).toMatchObject({
      roles: ['Combat', 'Cargo'],
      crewMin: 2,
      crewMax: 4,
      imageUrl: '/ships/81.png',
      pledgeUrl: null,
      // the 0 price row is no shop; an unknown terminal has no location
      purchaseLocations: [{ terminal: 'Vantage Rentals', location: 'Location details unavailable', price: 1500000 }],
    });
    expect(cyclone).toMatchObject({
      id: 12,
      kind: 'Ground Vehicle',
      fullName: 'Cyclone',
      roles: ['Racing'],
      cargoCapacity: 1,
      crewMin: 0,
      crewMax: 1,
      length: 6.25,
      padType: null,
      imageUrl: null,
      fallbackImageUrl: null,
      gameVersion: 'Unknown',
      purchaseLocations: [],
      rentalLocations: [
        { terminal: 'Astro Armada - Area18', location: 'Area18, ArcCorp, Stanton', price: 9800 },
        { terminal: 'Vantage Rentals - HUR-L2', location: 'HUR-L2, Hurston, Stanton', price: 12500 },
      ],
    });
    // "0" is set; a flag of 2 is not the role; a photo that is not http(s) is never fetched
    expect(hammerhead).toMatchObject({
      manufacturer: 'Unknown manufacturer',
      isConcept: true,
      roles: ['Combat'],
      crewMax: 0,
      imageUrl: '/ships/70.jpg',
      fallbackImageUrl: null,
      purchaseLocations: [],
      rentalLocations: [],
    });
    expect(nova).toMatchObject({ kind: 'Ground Vehicle', crewMin: 2, crewMax: 2 });
  });

  it.each<[string, unknown, number, number]>([
    ['a range', '2,4', 2, 4],
    ['one number', '1', 1, 1],
    ['an empty last piece', '1,', 0, 1],
    ['an empty text', '', 0, 0],
    ['a missing value', undefined, 0, 0],
    ['a non-numeric piece', 'x,3', 3, 3],
    ['nothing numeric', 'many', 0, 0],
    ['a number, not a text', 6, 0, 0],
  ])('reads the crew of %s', (_name, crew, crewMin, crewMax) => {
    expect(readCrew(crew)).toEqual({ crewMin, crewMax });
  });

  it('takes .PNG photos as ".png" pictures and repeats of an id as they come', () => {
    const vehicle = (id: unknown, url_photo: string) => ({ id, name: `v${String(id)}`, is_spaceship: 1, url_photo });
    const answers: ShipAnswers = {
      vehicles: ok([vehicle(' 7 ', 'https://a.example/x.PNG'), vehicle(7, 'https://a.example/y.jpeg')]),
      purchases: ok([]),
      rentals: ok([]),
      buyTerminals: ok([]),
      rentalTerminals: ok([]),
    };
    expect(buildShipSnapshot(answers, fetchedAt).ships.map((s) => [s.id, s.imageUrl])).toEqual([
      [7, '/ships/7.png'],
      [7, '/ships/7.jpg'],
    ]);
  });

  it('takes the first https address of url_photos where url_photo is empty', async () => {
    const vehicles = await readRealFormFixture('vehicles.json');
    stubFixtureFetch({ '/api/uex/vehicles/': () => new Response(vehicles) });
    const { ships } = await fetchShipSnapshot();
    const media = 'https://media.robertsspaceindustries.com';
    expect(ships.map((ship) => [ship.name, ship.imageUrl, ship.fallbackImageUrl])).toEqual([
      ['Aurora MR', '/ships/5.jpg', `${media}/a1/store_slideshow_large.jpg`],
      ['Cutlass Black', '/ships/81.png', `${media}/c1/store_slideshow_large.png`],
      ['Cyclone', '/ships/12.jpg', `${media}/y1/store_slideshow_large.jpg`],
      ['MULE', null, null],
      // text that does not parse has none
      ['Nomad', null, null],
      // the carried field comes first
      ['Pisces', '/ships/31.jpg', 'https://assets.uexcorp.space/data/vehicles/pisces.jpg'],
    ]);
  });

  it('asks for the five lists at once and stores the result', async () => {
    const fetch = stubFixtureFetch();
    const snapshot = await fetchShipSnapshot();
    expect(askedFor(fetch).sort()).toEqual(Object.values(shipRequests).map((path) => '/api/uex' + path).sort());
    expect(snapshot.ships).toHaveLength(5);
    expect(Date.parse(snapshot.fetchedAt)).not.toBeNaN();
    expect(loadShipSnapshot()).toEqual(snapshot);
  });

  const stored: ShipSnapshot = { fetchedAt, ships: [] };

  it.each<[string, string, () => Response, string]>([
    ['a failing status', shipRequests.rentals, () => new Response('busy', { status: 503 }), 'Ship data source returned 503.'],
    ['status "error"', shipRequests.vehicles, () => Response.json({ status: 'error', data: [] }), 'UEX returned an unexpected response.'],
    ['data that is no list', shipRequests.buyTerminals, () => Response.json({ status: 'ok', data: {} }), 'UEX returned an unexpected response.'],
    ['a body that is no JSON', shipRequests.purchases, () => new Response('<html>maintenance</html>'), 'JSON'],
  ])('fails on %s and keeps the stored snapshot', async (_name, path, answer, text) => {
    localStorage.setItem(shipsSnapshotKey, JSON.stringify(stored));
    stubFixtureFetch({ ['/api/uex' + path]: answer });
    await expect(fetchShipSnapshot()).rejects.toThrow(text);
    expect(loadShipSnapshot()).toEqual(stored);
  });

  it('useShips shows the stored snapshot, then the failure beside it', async () => {
    localStorage.setItem(shipsSnapshotKey, JSON.stringify(stored));
    stubFixtureFetch({ '/api/uex/vehicles/': () => new Response('', { status: 503 }) });
    const { result } = renderHook(() => useShips());
    expect(result.current).toMatchObject({ snapshot: stored, usingCache: true });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toMatchObject({ snapshot: stored, error: 'Ship data source returned 503.', usingCache: true });
    vi.unstubAllGlobals();
    stubFixtureFetch();
    await act(() => result.current.refresh());
    expect(result.current).toMatchObject({ error: null, usingCache: false });
    expect(result.current.snapshot?.ships).toHaveLength(5);
  });

  it.each<[string, string | null]>([
    ['nothing', null],
    ['text that is no JSON', '{"fetchedAt":'],
    ['an empty fetchedAt', JSON.stringify({ fetchedAt: '', ships: [] })],
    ['ships that are no list', JSON.stringify({ fetchedAt, ships: {} })],
    ['a list', '[]'],
  ])('reads %s as no stored snapshot', (_name, text) => {
    if (text !== null) localStorage.setItem(shipsSnapshotKey, text);
    expect(loadShipSnapshot()).toBeNull();
  });
});
