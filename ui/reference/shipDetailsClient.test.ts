import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failureText } from '../frame/failures';
import { askedFor, stubFixtureFetch } from '../test/fixtureFetch';
import {
  buildShipDetail,
  fetchShipDetail,
  noDetailKeyText,
  saveShipDetail,
  shipDetailLifetimeMs,
  shipDetailsKey,
  type ShipDetail,
} from './shipDetailsClient';
import { auroraUuid, testAurora, testShip } from './testShips';

const auroraPath = `/api/sc-wiki/vehicles/${auroraUuid}?include=ports,components`;
const aurora = testAurora();

const now = Date.parse('2026-12-16T12:00:00.000Z');
const stored = () => JSON.parse(localStorage.getItem(shipDetailsKey) ?? 'null') as Record<string, { savedAt: string; detail: ShipDetail }> | null;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(now);
});

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('fetchShipDetail', () => {
  it('reads a wiki vehicle, falling back to the ship where the wiki has 0 or nothing, and caches it', async () => {
    const fetch = stubFixtureFetch();
    const detail = await fetchShipDetail(aurora);
    expect(askedFor(fetch)).toEqual([auroraPath]);
    expect(detail).toMatchObject({
      description: 'The Aurora MR is a dependable starter.',
      career: 'Combat',
      role: 'Light Fighter',
      // wiki 0 → the ship's
      cargoCapacity: 3,
      width: 10.2,
      inventoryCapacity: 1.5,
      mass: 25412.5,
      scmSpeed: 210,
      shieldHp: 1584,
      shieldFaceType: 'Bubble',
      medicalTier: null,
      bedCount: 1,
      cargoGridCount: 1,
      infraredSignature: 0,
      electromagneticSignature: 2400,
      wikiUrl: 'https://api.star-citizen.wiki/vehicles/aurora-mr',
      pledgeUrl: 'https://robertsspaceindustries.com/pledge/ships/aurora/Aurora-MR',
      version: '4.2.1-LIVE',
    });
    expect(detail.weapons).toHaveLength(2);
    expect(stored()).toEqual({ [auroraUuid]: { savedAt: new Date(now).toISOString(), detail } });
  });

  it('falls back to the ship for a bare record and never ends the wiki link in "undefined"', () => {
    const bare = buildShipDetail({ role: 7, career: '', shield_hp: '950', pledge_url: 'javascript:alert(1)' }, aurora, auroraUuid);
    expect(bare).toMatchObject({
      description: '',
      career: 'Unknown',
      role: 'Starter, Cargo',
      crewMax: 1,
      mass: 25100,
      shieldHp: 950,
      pledgeUrl: aurora.pledgeUrl,
      version: '4.2',
      weapons: [],
      turrets: [],
      thrusters: [],
    });
    expect(buildShipDetail({ game_description: { en_EN: ' Ground *rover* ' } }, testShip({}), 'k').description).toBe('Ground rover');
    expect(buildShipDetail({}, testShip({ pledgeUrl: null }), 'k')).toMatchObject({ role: 'General', pledgeUrl: null });
    const links = [
      buildShipDetail({}, aurora, auroraUuid),
      buildShipDetail({}, testShip({ uuid: 'u' }), 'Nova Tank/2'),
    ].map((detail) => detail.wikiUrl);
    expect(links).toEqual([
      'https://api.star-citizen.wiki/vehicles/aurora-mr',
      'https://api.star-citizen.wiki/vehicles/Nova%20Tank%2F2',
    ]);
  });

  it.each([
    [3, 3],
    ['T2', 'T2'],
    ['', null],
    [0, null],
    [null, null],
    [undefined, null],
    [{ tier: 1 }, null],
  ])('keeps the medical tier %j as sent: %j', (sent, tier) => {
    expect(buildShipDetail({ max_medical_tier: sent }, aurora, auroraUuid).medicalTier).toBe(tier);
  });

  it('asks for a slug-only vehicle by its percent-encoded slug and caches it under the slug', async () => {
    const fetch = stubFixtureFetch({
      '/api/sc-wiki/vehicles/nova%20tank%2F2?include=ports,components': () => Response.json({ data: { career: 'Ground' } }),
    });
    const detail = await fetchShipDetail(testShip({ slug: 'nova tank/2' }));
    expect(askedFor(fetch)).toEqual(['/api/sc-wiki/vehicles/nova%20tank%2F2?include=ports,components']);
    expect(detail.wikiUrl).toBe('https://api.star-citizen.wiki/vehicles/nova%20tank%2F2');
    expect(Object.keys(stored()!)).toEqual(['nova tank/2']);
  });

  it('fails at once without a uuid or slug', async () => {
    const fetch = stubFixtureFetch();
    await expect(fetchShipDetail(testShip({ uuid: '', slug: '' }))).rejects.toThrow(noDetailKeyText);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ['a 404', () => new Response('not found', { status: 404 }), 'Ship data source returned 404.'],
    ['a body that is not JSON', () => new Response('<html>busy</html>'), /JSON/],
    ['an answer without a data record', () => Response.json({ data: [] }), ''],
  ])('stores nothing after %s', async (_, answer, message) => {
    stubFixtureFetch({ [auroraPath]: answer });
    const failure: unknown = await fetchShipDetail(aurora).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    if (message === '') expect(failureText(failure, 'Could not load ship details.')).toBe('Could not load ship details.');
    else expect((failure as Error).message).toMatch(message);
    expect(stored()).toBeNull();
  });
});

describe('ship detail cache', () => {
  const detailOf = (name: string) => buildShipDetail({ role: name }, testShip({ name }), name);
  const savedAgo = (ms: number) => new Date(now - ms).toISOString();

  it('uses an entry exactly 7 days old without a request or a write, and fetches an older one again', async () => {
    const fetch = stubFixtureFetch();
    const held = { savedAt: savedAgo(shipDetailLifetimeMs), detail: detailOf('held') };
    localStorage.setItem(shipDetailsKey, JSON.stringify({ [auroraUuid]: held }));
    const before = localStorage.getItem(shipDetailsKey);
    expect((await fetchShipDetail(aurora)).role).toBe('held');
    expect(fetch).not.toHaveBeenCalled();
    expect(localStorage.getItem(shipDetailsKey)).toBe(before);

    localStorage.setItem(shipDetailsKey, JSON.stringify({ [auroraUuid]: { ...held, savedAt: savedAgo(shipDetailLifetimeMs + 1) } }));
    expect((await fetchShipDetail(aurora)).role).toBe('Light Fighter');
    expect(askedFor(fetch)).toEqual([auroraPath]);
    expect(stored()![auroraUuid].savedAt).toBe(new Date(now).toISOString());
  });

  it('keeps the ten newest entries and replaces a value that is not a cache', () => {
    localStorage.setItem(shipDetailsKey, '"not a cache"');
    for (let i = 0; i < 10; i += 1) saveShipDetail(`ship-${i}`, detailOf(`ship-${i}`), now - (10 - i) * 1000);
    expect(Object.keys(stored()!)).toHaveLength(10);
    saveShipDetail('ship-10', detailOf('ship-10'), now);
    const kept = Object.keys(stored()!);
    expect(kept).toHaveLength(10);
    expect(kept).not.toContain('ship-0');
    expect(kept[0]).toBe('ship-10');
  });

  it('counts an entry with an unreadable time or a broken detail as absent', async () => {
    stubFixtureFetch();
    for (const entry of [
      { savedAt: 'yesterday', detail: detailOf('held') },
      { savedAt: savedAgo(0), detail: { ...detailOf('held'), weapons: null } },
    ]) {
      localStorage.setItem(shipDetailsKey, JSON.stringify({ [auroraUuid]: entry }));
      expect((await fetchShipDetail(aurora)).role).toBe('Light Fighter');
    }
  });
});
