// The Player Marketplace in a real browser against the fake services' UEX
// fixtures: the feed, filters, a search that expands one item, one player's
// listings with photos, failed loads over the cached listings, and a
// description that tries to run script.
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const feed = '/api/uex/marketplace_listings/?';
const titles = (page: Page) => page.locator('.player-listing-title').allTextContents();
const note = (page: Page) => page.locator('.player-market-note').textContent();
const alertText = (page: Page) => page.locator('.player-market [role="alert"]').textContent();

async function openMarketplace(page: Page) {
  await page.getByRole('button', { name: 'Player Marketplace' }).click();
  await expect.poll(() => note(page)).toMatch(/^5 matching listings from 6 loaded listings\./);
  await expect.poll(() => page.getByText('Loading player listings...').count()).toBe(0);
}

describe('the Player Marketplace view', () => {
  it('lists the feed, filters it, expands a search and shows a player\'s photos', async () => {
    session = await openPreview();
    const { page, services, outsidePictures } = session;
    await openMarketplace(page);
    // sold-out, non-item and expired listings are gone; newest first
    expect(await titles(page)).toEqual([
      'Arrowhead Sniper Rifle',
      'Pembroke Armor Helmet',
      'Pembroke Armor Core',
      'Titan Suit Swap',
      'Hostile Description Test',
    ]);
    expect(await page.locator('.player-listing').nth(1).locator('.player-listing-text').textContent()).toContain(
      'Test_Trader · Stanton · Area18',
    );

    const transaction = page.getByLabel('Transaction');
    expect(await transaction.locator('option').allTextContents()).toEqual([
      'All transactions',
      'WTS - Want to sell',
      'WTB - Want to buy',
      'WTT - Want to trade',
    ]);
    await transaction.selectOption('buy');
    await expect.poll(() => titles(page)).toEqual(['Arrowhead Sniper Rifle']);
    await transaction.selectOption('');
    await page.getByLabel('Sort').selectOption('price-high');
    await expect.poll(async () => (await titles(page))[0]).toBe('Pembroke Armor Helmet');

    // a description is text only: its markup neither shows nor runs
    const hostile = page.locator('.player-listing', { hasText: 'Hostile Description Test' });
    await hostile.locator('summary').click();
    expect(await hostile.locator('.player-listing-description').textContent()).toBe('window.__hostile = 2Plain words only.');
    expect(await hostile.locator('.player-listing-details img, .player-listing-details script').count()).toBe(0);
    expect(await page.evaluate(() => (window as { __hostile?: unknown }).__hostile)).toBeUndefined();

    const search = page.getByLabel('Search listings');
    await search.fill('helmet');
    await expect.poll(() => titles(page)).toEqual([
      'Pembroke Armor Helmet (Black)',
      'Pembroke Armor Helmet',
      'Pembroke Armor Helmet wanted',
    ]);
    const asked = services.requests.map((request) => request.url);
    expect(asked).toContain('/api/uex/marketplace_listings/?id_item=5001&operation=sell');
    expect(asked).toContain('/api/uex/marketplace_listings/?id_item=5001&operation=buy');
    // the expansion's newer price for the feed's own helmet
    expect(await page.locator('.player-listing', { hasText: 'Pembroke Armor Helmet' }).nth(1).locator('.player-listing-price strong').textContent()).toMatch(/^44.?000 aUEC$/);
    await expect.poll(() => note(page)).toMatch(/^3 matching listings from 8 loaded listings\./);

    await search.fill('');
    await page.getByLabel('UEX player handle').fill('Test_Trader');
    await page.getByRole('button', { name: 'Find player' }).click();
    await expect.poll(() => titles(page)).toEqual(['Pembroke Armor Helmet', 'Pembroke Armor Core']);
    await page.locator('.player-listing').first().locator('summary').click();
    const photo = 'https://assets.uexcorp.space/marketplace/';
    await expect.poll(() => [...new Set(outsidePictures)].sort()).toEqual([
      `${photo}101/back.jpg`,
      `${photo}101/front.jpg`,
      `${photo}103/core.jpg`,
    ]);
    await page.screenshot({ path: artifactPath('player-marketplace.png'), fullPage: true });
  });

  it('keeps the cached listings over a failed load, and words each failure', async () => {
    session = await openPreview();
    const { page, services } = session;
    await openMarketplace(page);
    const refresh = page.getByRole('button', { name: 'Refresh' });
    const cached = ' Showing cached listings.';
    const failures: [string, () => void, string][] = [
      ['a non-OK answer', () => services.setErrorStatus(503), 'UEX request failed (503).'],
      [
        'a body that is not JSON',
        () => services.setAnswer(feed, { status: 200, type: 'application/json', body: '<html>busy</html>' }),
        'UEX returned an invalid listing response.',
      ],
      [
        '`data` that is not a list',
        () => services.setAnswer(feed, { status: 200, body: { status: 'ok', data: { id: 1 } } }),
        'UEX returned an invalid listing response.',
      ],
    ];
    for (const [what, fail, text] of failures) {
      fail();
      await refresh.click();
      await expect.poll(() => alertText(page), { message: what }).toBe(`UEX Corp: ${text}${cached}`);
      expect(await page.locator('.player-listing').count(), what).toBe(5);
      // a good load in between clears the alert, so the next one is its own
      services.reset();
      await refresh.click();
      await expect.poll(() => page.locator('.player-market [role="alert"]').count(), { message: what }).toBe(0);
    }

    services.setAnswer(feed, { status: 200, body: { status: 'ok', data: [] } });
    await refresh.click();
    await page.getByText('No matching listings. Try another search, player, or transaction type.').waitFor();
    expect(await page.locator('.player-listing').count()).toBe(0);
  });
});
