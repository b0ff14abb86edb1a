// The Components view in a real browser against the fake services: the home
// count, the filters, a dialog with the wiki's figures and picture, an empty
// list and the saved list after a failed category.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';
import { figureTileClass } from '../../frame/figureTiles';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const categoryIds = [19, 21, 22, 23, 82, 83, 86, 74, 25, 26, 29, 30, 31, 67, 110, 32, 33, 34, 35, 70, 79, 90];
const pantherUuid = 'c0a1e5f2-0000-4000-8000-000000000104';

const heading = (s: PreviewSession) => s.page.locator('.components-section .ships-heading > p').textContent();
const cardCount = (s: PreviewSession) => s.page.locator('.component-card').count();
const card = (s: PreviewSession, name: string) => s.page.locator('.component-card', { hasText: name });
const pictureRequests = (s: PreviewSession) =>
  s.services.requests.filter((r) => r.url.startsWith('/api/cstone/') || r.url.startsWith('/api/sc-tools-media/'));

async function openComponents(s: PreviewSession): Promise<void> {
  await s.page.getByRole('button', { name: 'Ship Components', exact: true }).click();
  await expect.poll(() => s.page.locator('.app-shell').getAttribute('data-view')).toBe('components');
}

describe('components view', () => {
  it('counts the components at home, filters them and opens one with its figures and picture', async () => {
    session = await openPreview();
    const s = session;
    const { page, services } = s;
    await expect.poll(() => page.getByText('6 components').count()).toBe(1);
    await openComponents(s);
    await expect.poll(() => heading(s)).toBe('6 of 6 components');
    expect(await card(s, 'Tractor Beam').locator('.component-card__stats').textContent()).toBe('Size —0 shops');
    expect(await card(s, 'Bracer').locator('.ship-card__price').textContent()).toBe('From 7,300 aUEC');
    // the Ships view's card height
    expect(await card(s, 'Bracer').evaluate((e) => getComputedStyle(e).minHeight)).toBe('390px');

    // the cards follow a filter a moment after the field shows it
    await page.getByLabel('Category').selectOption('Guns');
    await expect.poll(() => page.locator('.ship-card__name').allTextContents()).toEqual(['CF-337 Panther Repeater']);
    await page.getByRole('button', { name: 'Reset' }).click();
    expect(await page.getByLabel('Size').locator('option').allTextContents()).toEqual([
      'All sizes',
      'Size 1',
      'Size 2',
      'Size 3',
      'Size —',
    ]);
    await page.getByLabel('Availability').selectOption('unlisted');
    await expect.poll(() => page.locator('.ship-card__name').allTextContents()).toEqual([
      'Arbor MH1',
      'FR-66',
      'Tractor Beam',
    ]);
    await page.getByPlaceholder('Search components').fill('no such part');
    await expect.poll(() => page.getByText('No matching components').count()).toBe(1);
    await page.getByRole('button', { name: 'Reset' }).click();
    await expect.poll(() => heading(s)).toBe('6 of 6 components');
    // cards never load pictures
    expect(pictureRequests(s)).toEqual([]);

    await card(s, 'CF-337 Panther Repeater').click();
    const dialog = page.getByRole('dialog', { name: 'CF-337 Panther Repeater' });
    const performance = dialog.locator('.ship-detail-section', { hasText: 'Performance' }).locator(`.${figureTileClass}`);
    await expect.poll(() => performance.count()).toBe(12);
    expect(services.requests.some((r) => r.url === `/api/sc-wiki/items/${pantherUuid}` && r.status === 200)).toBe(true);
    const picture = dialog.locator('.component-card__visual img');
    await expect.poll(() => picture.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(40);
    expect((await picture.getAttribute('src'))?.startsWith('data:image/webp;base64,')).toBe(true);
    expect(pictureRequests(s).map((r) => r.url)).toEqual(['/api/sc-tools-media/thumb/panther.webp']);
    expect(await dialog.getByRole('link', { name: 'Open Wiki' }).getAttribute('href')).toBe(
      'https://star-citizen.wiki/CF-337_Panther_Repeater',
    );
    await page.screenshot({ path: artifactPath('components-dialog.png'), fullPage: false });
    await page.keyboard.press('Escape');
    expect(await page.getByRole('dialog').count()).toBe(0);
    await page.screenshot({ path: artifactPath('components.png'), fullPage: true });
    expect(s.outsidePictures).toEqual([]);
  });

  it('reads an empty list as none and keeps the saved cards when a category fails', async () => {
    session = await openPreview();
    const s = session;
    const { page, services } = s;
    for (const id of categoryIds) services.setAnswer(`/api/uex/items?id_category=${id}`, { body: { status: 'ok', data: [] } });
    await page.reload();
    await openComponents(s);
    await expect.poll(() => heading(s)).toBe('0 of 0 components');
    expect(await page.getByText('No matching components').count()).toBe(0);

    services.reset();
    await page.getByRole('button', { name: 'Refresh' }).click();
    await expect.poll(() => heading(s)).toBe('6 of 6 components');

    services.setAnswer('/api/uex/items?id_category=23', { status: 500, body: 'down' });
    await page.reload();
    await openComponents(s);
    await expect.poll(() => page.locator('.notice--error').textContent()).toContain('Component source returned 500.');
    expect(await page.locator('.notice--error').textContent()).toContain('Refresh failed');
    // the frame's notice may come before the view's code
    await expect.poll(() => cardCount(s)).toBe(6);
  });
});
