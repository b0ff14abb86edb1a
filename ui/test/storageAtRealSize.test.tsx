// Web storage with every cache filled at real size, at the 5 MiB quota the
// desktop's web view gives an origin, counted in its bytes (quotaStorage.ts).
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadSettings, useSettings } from '../frame/useSettings';
import { persistedStatePrefix, usePersistedState } from '../frame/persistedState';
import { storeJson } from '../frame/webStorage';
import { downloadBlueprints, loadBlueprintList } from '../reference/blueprintsClient';
import { componentsSnapshotKey, fetchComponentSnapshot, loadComponentSnapshot } from '../reference/componentsClient';
import { fetchShipSnapshot, loadShipSnapshot, shipsSnapshotKey } from '../reference/shipsClient';
import { getCachedTradeMarket, tradeMarketKey } from '../trading/storedTradeMarket';
import { refreshTradeMarket } from '../trading/useTradeMarket';
import { originQuota, useQuotaStorage, type QuotaStorage } from './quotaStorage';
import { realSizeAnswer } from './realSizeSet';

let storage: QuotaStorage;

beforeEach(() => {
  storage = useQuotaStorage();
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL) => new Response(JSON.stringify(realSizeAnswer(String(input), 5)))),
  );
});

afterEach(() => vi.unstubAllGlobals());

async function fillEveryCache() {
  const [market, components, ships, blueprints] = await Promise.all([
    refreshTradeMarket(),
    fetchComponentSnapshot(),
    fetchShipSnapshot(),
    downloadBlueprints(''),
  ]);
  return { market, components, ships, blueprints };
}

function changeSettingsAndViewState() {
  const settings = renderHook(() => useSettings());
  const view = renderHook(() => usePersistedState('market.sort', 'commodity'));
  act(() => {
    settings.result.current.updateSettings({ contentRefreshMinutes: 30, notifyNews: true });
    view.result.current[1]('profit');
  });
  expect(loadSettings()).toMatchObject({ contentRefreshMinutes: 30, notifyNews: true });
  expect(storage.getItem(persistedStatePrefix + 'market.sort')).toBe('"profit"');
}

describe('web storage at real size', () => {
  it('keeps every cache in at most half the quota, each reading back as fetched', async () => {
    const fetched = await fillEveryCache();
    // as in the real lists, a wider character (here a ’) that must not double the market's room
    expect(fetched.market.terminals.some((terminal) => /[^\x00-\xff]/.test(terminal.name))).toBe(true);
    expect(storage.used()).toBeLessThanOrEqual(originQuota / 2);
    expect(getCachedTradeMarket()).toEqual(fetched.market);
    expect(loadComponentSnapshot()).toEqual(fetched.components);
    expect(loadShipSnapshot()).toEqual(fetched.ships);
    expect(loadBlueprintList()).toEqual(fetched.blueprints);
    changeSettingsAndViewState();
  });

  it('keeps a settings change made when caches have filled the quota', async () => {
    await fillEveryCache();
    // further caches (texts, guides, searches), more than fit, down to the last few characters
    for (let n = 0; n < 20; n++) storeJson(`keldra:filler:${n}`, 'x'.repeat(200_000));
    for (const size of [20_000, 2_000, 200, 20]) {
      for (let n = 0; n < 10; n++) storeJson(`keldra:filler:${size}:${n}`, 'x'.repeat(size));
    }
    // the quota was reached: the oldest caches made room for newer ones
    expect([getCachedTradeMarket(), loadComponentSnapshot(), loadShipSnapshot(), loadBlueprintList()]).toContain(null);
    changeSettingsAndViewState();
  });

  it('reads a packed snapshot that is not well-formed as nothing stored', async () => {
    await fillEveryCache();
    const loaders: [key: string, list: string, load: () => unknown][] = [
      [tradeMarketKey, 'prices', getCachedTradeMarket],
      [componentsSnapshotKey, 'components', loadComponentSnapshot],
      [shipsSnapshotKey, 'ships', loadShipSnapshot],
    ];
    for (const [key, list, load] of loaders) {
      const packed = JSON.parse(storage.getItem(key)!) as Record<string, unknown[]>;
      const spoilt: Record<string, (entries: unknown[]) => unknown[]> = {
        'one entry short': (entries) => entries.slice(1),
        'a text index past the texts': (entries) => entries.map(() => packed.texts.length),
        'a text for a number': (entries) => entries.map(String),
      };
      for (const [how, spoil] of Object.entries(spoilt)) {
        storage.setItem(key, JSON.stringify({ ...packed, [list]: spoil(packed[list]) }));
        expect(load(), `${key}: ${how}`).toBeNull();
      }
    }
  });
});
