// The Market view in a real browser: the trade market read from the fake
// services' UEX fixtures, its counts on the home page, the table's controls,
// and failed refreshes over saved data.
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

// Header and row texts drawn narrower than they are: cut off or spilling over.
const cutTexts = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.market-table__header > *, .market-row__summary .market-cell > *')]
      .filter((text) => text.scrollWidth > text.clientWidth)
      .map((text) => text.textContent),
  );

const rowTexts = (page: Page) =>
  page.locator('.market-row__summary .market-cell:first-child .market-cell__main').allTextContents();

async function openMarket(page: Page) {
  await page.getByRole('button', { name: 'Market', exact: true }).click();
  await expect.poll(() => page.locator('.market-summary').textContent()).toContain('10 market listings');
}

// The error notice's lines, and whether it stands above the saved rows.
async function failureNotice(page: Page) {
  const notice = page.locator('.market-browser .notice--error');
  await notice.waitFor();
  const lines = await notice.locator('strong, p').allTextContents();
  const above = await page.evaluate(() => {
    const notice = document.querySelector('.market-browser .notice--error');
    const rows = document.querySelector('.market-row');
    return !!notice && !!rows && (notice.compareDocumentPosition(rows) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  });
  return { lines, above };
}

describe('the Market view', () => {
  it('counts the market on the home page and browses it', async () => {
    session = await openPreview();
    const { page } = session;
    await expect.poll(() => page.locator('.category-card', { hasText: 'Market' }).first().textContent()).toContain('6 commodities');
    expect(await page.locator('.category-card', { hasText: 'Trade Routes' }).textContent()).toContain('10 market reports');

    await openMarket(page);
    expect(await page.locator('.market-summary').textContent()).toContain('6 commodities');
    expect(await rowTexts(page)).toEqual([
      'Agricium',
      'Agricium',
      'Hydrogen Fuel',
      'Laranite',
      'Laranite',
      'Medical Supplies',
      'Quantanium',
      'Quantanium',
      'Titanium',
      'Titanium',
    ]);

    // Supply starts descending, then turns ascending
    const supply = page.getByRole('button', { name: 'Supply' });
    await supply.click();
    await expect.poll(async () => (await rowTexts(page))[0]).toBe('Hydrogen Fuel');
    expect(await page.getByRole('columnheader', { name: 'Supply' }).getAttribute('aria-sort')).toBe('descending');
    await supply.click();
    await expect.poll(() => page.getByRole('columnheader', { name: 'Supply' }).getAttribute('aria-sort')).toBe('ascending');
    // the rows follow the header a frame later
    await expect.poll(async () => {
      const ascending = await rowTexts(page);
      return [ascending[0], ascending[9]];
    }).toEqual(['Agricium', 'Hydrogen Fuel']);

    // a location, then a system: the location is cleared
    const location = page.getByRole('combobox', { name: 'Location' });
    await location.selectOption('Everus Harbor, Hurston');
    await expect.poll(() => page.locator('.market-row').count()).toBe(2);
    await page.getByRole('combobox', { name: 'System' }).selectOption({ label: 'Pyro' });
    expect(await location.inputValue()).toBe('');
    await expect.poll(() => page.locator('.market-summary').textContent()).toContain('2 market listings');
    expect(await location.locator('option').allTextContents()).toEqual(['All locations', 'Ruin Station']);

    const medical = page.locator('.market-row', { hasText: 'Medical Supplies' });
    await medical.locator('.market-row__summary').click();
    expect(await medical.locator('.market-row__summary').getAttribute('aria-expanded')).toBe('true');
    const details = await medical.locator('.market-detail').allTextContents();
    expect(details.slice(0, 4)).toEqual([
      'Market roleBuys and sellsBuy 1,725 aUEC · Sell 2,010 aUEC',
      'Inventory300 SCU supply150 SCU demand',
      'Container sizes1, 2, 4, 8, 16 SCUTerminal maximum: 16 SCU',
      'Cargo servicesManual handlingloading dock · docking port',
    ]);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('market.png'), fullPage: true });
    // the window's default size: every column fits its texts
    await page.setViewportSize({ width: 1100, height: 760 });
    expect(await cutTexts(page)).toEqual([]);
    await page.screenshot({ path: artifactPath('market-default-size.png') });
    // narrow: no header row, each cell captioned by its label
    await page.setViewportSize({ width: 700, height: 900 });
    await expect.poll(() => page.locator('.market-table__header').isVisible()).toBe(false);
    expect(await medical.locator('.market-cell').first().evaluate((cell) => getComputedStyle(cell, '::before').content)).toBe(
      '"Commodity"',
    );
    await page.screenshot({ path: artifactPath('market-narrow.png'), fullPage: true });
    await page.setViewportSize({ width: 1280, height: 900 });

    await page.getByRole('searchbox', { name: 'Search commodities' }).fill('zzz');
    await page.locator('.trade-empty').waitFor();
    expect(await page.locator('.trade-empty').textContent()).toContain('No market listings match these filters');
    expect(await page.locator('[role="table"]').count()).toBe(0);
  });

  it('shows a failed refresh above the saved rows, and the saved rows at once after a reload', async () => {
    session = await openPreview();
    const { page, services } = session;
    await openMarket(page);
    const refresh = page.getByRole('button', { name: 'Refresh markets' });
    const saved = ['Market refresh failed', 'Showing saved market data.'];

    services.setErrorStatus(503);
    await refresh.click();
    expect(await failureNotice(page)).toEqual({ lines: [saved[0], 'UEX market data returned 503.', saved[1]], above: true });

    services.reset();
    const prices = '/api/uex/commodities_prices_all';
    services.setAnswer(prices, { status: 200, type: 'application/json', body: '<html>busy</html>' });
    await refresh.click();
    await expect.poll(async () => (await failureNotice(page)).lines[1]).toMatch(/JSON/);
    expect((await failureNotice(page)).above).toBe(true);

    services.setAnswer(prices, { status: 200, body: { status: 'error', data: null } });
    await refresh.click();
    await expect
      .poll(async () => (await failureNotice(page)).lines)
      .toEqual([saved[0], 'UEX returned an unexpected market response.', saved[1]]);
    expect(await page.locator('.market-row').count()).toBe(10);

    services.reset();
    services.setErrorStatus(503);
    await page.reload();
    await page.getByRole('button', { name: 'Market', exact: true }).click();
    // the view's code arrives first; the saved rows come from storage with it, before any answer
    await page.locator('.market-browser').waitFor();
    expect(await page.locator('.market-row').count()).toBe(10);
    expect(await failureNotice(page)).toEqual({ lines: [saved[0], 'UEX market data returned 503.', saved[1]], above: true });
  });
});
