// The Ships view in a real browser against the fake services: the home count,
// the three kinds of picture, the filters and the saved list after a failure.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const heading = (s: PreviewSession) => s.page.locator('.ships-heading > p').textContent();
const cardCount = (s: PreviewSession) => s.page.locator('.ship-card').count();
const card = (s: PreviewSession, name: string) => s.page.locator('.ship-card', { hasText: name });

async function openShips(s: PreviewSession): Promise<void> {
  await s.page.getByRole('button', { name: 'Ships', exact: true }).click();
  await expect.poll(() => s.page.locator('.app-shell').getAttribute('data-view')).toBe('ships');
}

const vehicle = (id: number) => ({ id, name: `Test Ship ${String(id).padStart(2, '0')}`, is_spaceship: 1, crew: '1' });

describe('ships view', () => {
  it('counts the ships at home and shows a carried picture, a downloaded photo and the icon', async () => {
    session = await openPreview();
    const s = session;
    const { page, services } = s;
    await expect.poll(() => page.getByText('5 ships and vehicles').count()).toBe(1);

    // a carried picture for the Aurora only, drawn by the browser itself
    const jpeg = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 64;
      canvas.height = 36;
      const pen = canvas.getContext('2d')!;
      pen.fillStyle = '#2a6f97';
      pen.fillRect(0, 0, 64, 36);
      return canvas.toDataURL('image/jpeg').split(',')[1];
    });
    services.setAnswer('/ships/5.jpg', { status: 200, type: 'image/jpeg', body: Buffer.from(jpeg, 'base64') });
    await openShips(s);
    await expect.poll(() => heading(s)).toBe('5 of 5 vehicles');

    const picture = (name: string) => card(s, name).locator('.ship-card__image img');
    await expect.poll(() => picture('Aurora MR').evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(64);
    expect(await picture('Aurora MR').getAttribute('src')).toBe('/ships/5.jpg');
    // no carried picture of the Cutlass: its UEX photo, fetched once, shown from memory
    await expect.poll(async () => (await picture('Cutlass Black').getAttribute('src'))?.slice(0, 22)).toBe('data:image/png;base64,');
    await expect.poll(() => picture('Cutlass Black').evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(48);
    expect(services.requests.filter((r) => r.url === '/api/uex-assets/data/vehicles/cutlass-black.PNG')).toHaveLength(1);
    // no photo at all: the icon, and nothing asked for
    expect(await card(s, 'Cyclone').locator('.ship-card__image svg').count()).toBe(1);
    await expect.poll(() => card(s, 'Nova').locator('.ship-card__image svg').count()).toBe(1);
    expect(await card(s, 'Cyclone').locator('.ship-card__price').textContent()).toBe('Rent from 9,800 aUEC');
    expect(s.outsidePictures).toEqual([]);
    await page.screenshot({ path: artifactPath('ships.png'), fullPage: true });

    // the cards follow a filter a moment after the field shows it
    await page.getByLabel('Type').selectOption('Ground Vehicle');
    await expect.poll(() => heading(s)).toBe('2 of 5 vehicles');
    await page.getByLabel('Availability').selectOption('rental');
    await expect.poll(() => page.locator('.ship-card__name').allTextContents()).toEqual(['Cyclone']);
    await page.getByPlaceholder('Search ships').fill('no such ship');
    await expect.poll(() => page.getByText('No matching ships').count()).toBe(1);
    await page.getByRole('button', { name: 'Reset' }).click();
    await expect.poll(() => heading(s)).toBe('5 of 5 vehicles');
    expect(await page.getByLabel('Type').inputValue()).toBe('all');
  });

  it('loads more cards, reads an empty list as none, and keeps the saved list when a refresh fails', async () => {
    session = await openPreview();
    const s = session;
    const { page, services } = s;
    services.setAnswer('/api/uex/vehicles/', {
      body: { status: 'ok', data: Array.from({ length: 30 }, (_, i) => vehicle(i + 1)) },
    });
    await page.reload();
    await openShips(s);
    await expect.poll(() => heading(s)).toBe('30 of 30 vehicles');
    expect(await cardCount(s)).toBe(24);
    await page.getByRole('button', { name: 'Load more ships' }).click();
    expect(await cardCount(s)).toBe(30);
    expect(await page.getByRole('button', { name: 'Load more ships' }).count()).toBe(0);

    services.setAnswer('/api/uex/vehicles/', { body: { status: 'ok', data: [] } });
    await page.reload();
    await openShips(s);
    await expect.poll(() => heading(s)).toBe('0 of 0 vehicles');
    expect(await page.getByText('No matching ships').count()).toBe(0);

    services.setAnswer('/api/uex/vehicles/', null);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await expect.poll(() => heading(s)).toBe('5 of 5 vehicles');

    services.setErrorStatus(500);
    await page.reload();
    await openShips(s);
    await expect.poll(() => page.locator('.notice--error').textContent()).toContain('Ship data source returned 500.');
    const notice = await page.locator('.notice--error').textContent();
    expect(notice).toContain('Refresh failed');
    expect(notice).toContain('Showing the last saved updates from this device.');
    // the frame's notice may come before the view's code
    await expect.poll(() => cardCount(s)).toBe(5);
    services.setErrorStatus(null);
  });
});
