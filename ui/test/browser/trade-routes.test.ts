// The Trade Routes view in a real browser: its own ship list and price reports
// over the fake services' UEX fixtures, the default ship and systems, the
// route count against the engine over the page's stored snapshot, card #1,
// and the distance look-ups (one held back, one without a fixture).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Route } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { parseStoredTradeMarket, tradeMarketKey } from '../../trading/storedTradeMarket';
import { findTradeRoutes } from '../../trading/tradeRouteSearch';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const fixture = (name: string): unknown =>
  JSON.parse(readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'trade-routes', name), 'utf8'));

const answers = {
  '/api/uex/vehicles/': { body: fixture('vehicles.json') },
  '/api/uex/commodities_prices_all': { body: fixture('commodities_prices_all.json') },
};

describe('the Trade Routes view', () => {
  it('plans from the Freelancer MAX in Stanton and refines each card’s time', async () => {
    session = await openPreview({ answers });
    const { page } = session;
    // the Laranite leg's distance waits until the test lets it through
    let letDistanceThrough: () => void = () => undefined;
    const distanceHeld = new Promise<void>((resolve) => (letDistanceThrough = resolve));
    await page.route('**/api/uex/terminals_distances?id_terminal_origin=12&*', async (route: Route) => {
      await distanceHeld;
      await route.continue();
    });

    await page.getByRole('button', { name: 'Trade Routes', exact: true }).click();
    const ship = page.getByRole('combobox', { name: 'Ship' });
    await expect.poll(() => ship.inputValue()).toBe('31');
    expect(await ship.locator('option').allTextContents()).toEqual([
      'Select a ship',
      'Aurora MR - 3 SCU',
      'Freelancer MAX - 120 SCU',
      'Hull C - 4,608 SCU',
    ]);
    await expect.poll(() => page.getByRole('combobox', { name: 'Origin system' }).inputValue()).toBe('68');
    expect(await page.getByRole('combobox', { name: 'Destination system' }).inputValue()).toBe('68');
    expect(await page.locator('.trade-filter-heading').textContent()).toContain('120 SCU · Standard cargo access');

    // the count is the engine's over the snapshot the page stored
    const stored = await page.evaluate((key) => localStorage.getItem(key), tradeMarketKey);
    const routes = findTradeRoutes(
      parseStoredTradeMarket(JSON.parse(stored ?? 'null'))!,
      {
        cargoCapacity: 120,
        funds: null,
        originSystemId: 68,
        destinationSystemId: 68,
        originTerminalId: null,
        destinationTerminalId: null,
        autoloadOnly: false,
        cargoAccessMode: 'standard',
      },
      'profit',
    );
    expect(routes.map((route) => route.commodityName)).toEqual(['Laranite', 'Agricium', 'Titanium']);
    await expect.poll(() => page.locator('.trade-summary__count').textContent()).toBe(`${routes.length} viable routes`);

    const first = page.locator('.trade-route').first();
    const cells = () => first.locator('.trade-route__summary > span').allTextContents();
    // Shubin SMO-18 to Everus Harbor: 50 Gm (432 s) until the look-up ends, plus 2 × (60 + 15 boxes × 30 s)
    expect(await cells()).toEqual([
      '#1LaraniteShubin SMO-18 → Admin - Everus Harbor',
      '24m 12srefining...',
      '120 SCU1, 2, 4, 8 SCU',
      '337,530 aUEC',
      '+28,470 aUEC',
      '8.4%',
    ]);
    letDistanceThrough();
    // 12.4 Gm take 107 s
    await expect.poll(async () => (await cells())[1]).toBe('18m 47stravel + handling');

    // Area18 to Port Tressler has no fixture: three 404s, then the fall-back
    const second = page.locator('.trade-route').nth(1);
    await expect.poll(() => second.locator('[data-label="Est. time"]').textContent()).toBe('17m 12sfallback estimate');
    const lookUps = session.services.requests.filter((entry) => entry.url?.includes('id_terminal_origin=11&id_terminal_destination=10'));
    expect(lookUps.map((entry) => entry.status)).toEqual([404, 404, 404]);

    await first.locator('.trade-route__summary').click();
    expect(await first.locator('.trade-route__detail').last().textContent()).toBe(
      'Estimated route time18m 47s12.4 Gm · 1m 47s estimated travel17m cargo handling' +
        'Excludes walking, elevators, ship retrieval, refueling, and unexpected delays.',
    );
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('trade-routes.png'), fullPage: true });
    await page.setViewportSize({ width: 700, height: 900 });
    await expect.poll(() => page.locator('.trade-route-list__header').isVisible()).toBe(false);
    expect(
      await first.locator('[data-label="Cargo"]').evaluate((cell) => getComputedStyle(cell, '::before').content),
    ).toBe('"Cargo"');
    await page.screenshot({ path: artifactPath('trade-routes-narrow.png'), fullPage: true });
  });

  it('keeps a Hull C to external docks', async () => {
    session = await openPreview({ answers });
    const { page } = session;
    await page.getByRole('button', { name: 'Trade Routes', exact: true }).click();
    const ship = page.getByRole('combobox', { name: 'Ship' });
    await expect.poll(() => ship.inputValue()).toBe('31');
    await ship.selectOption('32');
    await page.locator('.trade-compatibility').waitFor();
    expect(await page.locator('.trade-compatibility strong').textContent()).toBe('Hull C: External loading required');
    expect(await page.getByRole('combobox', { name: 'Starting point' }).locator('option').allTextContents()).toEqual([
      'Any origin',
      'Admin - Everus Harbor',
    ]);
    await expect.poll(() => page.locator('.trade-summary__count').textContent()).toBe('0 viable routes');
    // Ruin Station in Pyro has both too
    await page.getByRole('combobox', { name: 'Origin system' }).selectOption({ label: 'Pyro' });
    await expect.poll(() => page.locator('.trade-route__commodity').allTextContents()).toEqual(['Medical Supplies']);
  });
});
