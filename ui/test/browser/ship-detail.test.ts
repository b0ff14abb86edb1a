// The ship detail dialog in a real browser against the fake services: every
// tab filled from the wiki fixture, the cached detail on reopening, and a wiki
// answer that is not JSON.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';
import { figureTileClass } from '../../frame/figureTiles';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const wikiRequests = (s: PreviewSession) => s.services.requests.filter((r) => r.url.startsWith('/api/sc-wiki/'));

async function openShip(s: PreviewSession, name: string) {
  const { page } = s;
  if ((await page.locator('.app-shell').getAttribute('data-view')) !== 'ships') {
    await page.getByRole('button', { name: 'Ships', exact: true }).click();
  }
  await page.locator('.ship-card', { hasText: name }).click();
  const dialog = page.getByRole('dialog', { name });
  await expect.poll(() => dialog.count()).toBe(1);
  return dialog;
}

describe('ship detail dialog', () => {
  it('fills every tab from the wiki, closes on Escape and reopens from the cache', async () => {
    session = await openPreview();
    const s = session;
    const { page } = s;
    const dialog = await openShip(s, 'Aurora MR');
    const tile = (label: string) => dialog.locator(`.${figureTileClass}`, { hasText: label }).locator('strong').textContent();
    const tab = (name: string) => dialog.getByRole('navigation', { name: 'Ship detail sections' }).getByRole('button', { name }).click();

    await expect.poll(() => tile('SCM / NAV')).toBe('210 / 1,160 m/s');
    expect(await dialog.locator('.ship-detail-description').textContent()).toBe('The Aurora MR is a dependable starter.');
    expect(await tile('Hull health')).toBe('2,710 HP');

    await tab('Weapons');
    const weapons = dialog.locator('.ship-detail-section', { hasText: 'Equipped weapons' }).locator('tbody tr');
    expect(await weapons.count()).toBe(2);
    expect(await weapons.first().textContent()).toContain('Burst DPS: 1,234.57');
    expect(await dialog.locator('.ship-control-badge').first().textContent()).toBe('Pilot controlled');
    await page.screenshot({ path: artifactPath('ship-detail-weapons.png') });

    await tab('Systems');
    expect(await tile('Shield capacity')).toBe('1,584 HP');
    expect(await dialog.locator('.ship-equipment-table tbody tr').count()).toBe(3);
    await tab('Propulsion');
    expect(await dialog.locator('.ship-detail-section', { hasText: 'Thrusters' }).locator('tbody tr').count()).toBe(2);
    await tab('Availability');
    expect(await dialog.locator('.ship-detail-section', { hasText: 'Buy in game' }).locator('tbody tr').count()).toBeGreaterThan(0);
    await tab('Videos');
    expect(await dialog.getByText('Search YouTube').getAttribute('href')).toContain('search_query=Star+Citizen+Aurora+MR+review+tour');
    expect(await dialog.getByRole('button', { name: 'Videos' }).getAttribute('aria-current')).toBe('page');

    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await page.evaluate(() => document.body.style.overflow)).toBe('');

    const reopened = await openShip(s, 'Aurora MR');
    expect(await reopened.getByRole('button', { name: 'Overview' }).getAttribute('aria-current')).toBe('page');
    await expect.poll(() => reopened.locator(`.${figureTileClass}`, { hasText: 'SCM / NAV' }).locator('strong').textContent()).toBe(
      '210 / 1,160 m/s',
    );
    expect(wikiRequests(s).map((r) => r.url)).toEqual([
      '/api/sc-wiki/vehicles/bd8a6e3a-0f5a-4a46-9b63-2b1b4f0a2d11?include=ports,components',
    ]);
  });

  it('shows the reader\'s message for a wiki answer that is not JSON', async () => {
    session = await openPreview();
    const s = session;
    s.services.setAnswer('/api/sc-wiki/vehicles/e2a0b3c1-55f2-4c6e-8e22-6f9c0a1d7b42?include=ports,components', {
      status: 200,
      type: 'text/html',
      body: '<html>maintenance</html>',
    });
    const dialog = await openShip(s, 'Cutlass Black');
    const error = dialog.locator('.ship-dialog__hero .inline-error');
    await expect.poll(() => error.count()).toBe(1);
    const text = (await error.textContent()) ?? '';
    expect(text).toMatch(/JSON/);
    expect(text.endsWith(' Basic UEX information is still shown below.')).toBe(true);
    await dialog.getByRole('button', { name: 'Weapons' }).click();
    expect(await dialog.locator('.ship-tab-loading').textContent()).toBe('Detailed specifications are unavailable for this vehicle.');
  });
});
