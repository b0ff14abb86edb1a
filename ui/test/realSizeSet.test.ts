import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchComponentSnapshot } from '../reference/componentsClient';
import { downloadBlueprints } from '../reference/blueprintsClient';
import { fetchShipSnapshot } from '../reference/shipsClient';
import { fetchTradeMarket } from '../trading/tradeMarketClient';
import { realSizeAnswer, realSizeCounts, realSizeVehicles } from './realSizeSet';

function stubRealSizeFetch(seed: number) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL) => {
      const answer = realSizeAnswer(String(input), seed);
      return answer === undefined ? new Response('none', { status: 404 }) : new Response(JSON.stringify(answer));
    }),
  );
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('the real-size set', () => {
  it('builds every snapshot at real size through the real clients', async () => {
    stubRealSizeFetch(7);
    const [ships, components, market, blueprints] = await Promise.all([
      fetchShipSnapshot(),
      fetchComponentSnapshot(),
      fetchTradeMarket(),
      downloadBlueprints(''),
    ]);
    // a few vehicles are add-ons, which the list leaves out
    expect(ships.ships.length).toBeGreaterThan(realSizeCounts.vehicles * 0.9);
    expect(components.components).toHaveLength(realSizeCounts.items);
    expect(market.terminals.length).toBeGreaterThan(realSizeCounts.commodityTerminals * 0.9);
    expect(market.prices.length).toBeGreaterThan(17_000);
    expect(new Set(market.prices.map((price) => price.commodityId)).size).toBe(realSizeCounts.commodities);
    expect(blueprints.blueprints).toHaveLength(realSizeCounts.blueprints);
  });

  it('is the same for a seed and differs between seeds', () => {
    expect(JSON.stringify(realSizeVehicles(3))).toBe(JSON.stringify(realSizeVehicles(3)));
    expect(JSON.stringify(realSizeVehicles(3))).not.toBe(JSON.stringify(realSizeVehicles(4)));
  });
});
