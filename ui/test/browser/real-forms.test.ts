// Answers in the real services' own forms (test/fixtures/real-forms): ship
// photos named only by url_photos, listing photos on the trade-data picture
// CDN, resolved-at times in the status feed's categories, and a status
// summary that opens with a line break.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const realForm = (name: string) =>
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'real-forms', name), 'utf8');

async function openView(s: PreviewSession, card: RegExp, view: string): Promise<void> {
  await s.page.getByRole('button', { name: card }).click();
  await expect.poll(() => s.page.locator('.app-shell').getAttribute('data-view')).toBe(view);
}

describe('answers in the real forms', () => {
  it('ships have pictures, listings have photos, status cards no times as categories and the hero the short text', async () => {
    session = await openPreview({
      answers: {
        '/api/uex/vehicles/': { type: 'application/json', body: realForm('vehicles.json') },
        '/api/uex/marketplace_listings/?': { type: 'application/json', body: realForm('marketplace_listings.json') },
        '/api/rsi-status': { type: 'application/rss+xml', body: realForm('status-index.xml') },
        '/api/rsi-status-page': { type: 'text/html', body: realForm('status-page.html') },
      },
    });
    const s = session;
    const { page, services } = s;
    const jpeg = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 40;
      canvas.height = 20;
      canvas.getContext('2d')!.fillRect(0, 0, 40, 20);
      return canvas.toDataURL('image/jpeg').split(',')[1];
    });
    services.setAnswer('/api/rsi-media/a1/store_slideshow_large.jpg', { type: 'image/jpeg', body: Buffer.from(jpeg, 'base64') });

    await expect.poll(() => page.locator('.category-card', { hasText: 'Server Status' }).locator('.category-card__meta').textContent()).toBe(
      'Partial Outage',
    );
    await openView(s, /^Server Status/, 'status');
    expect(await page.locator('.current-status__heading h2').textContent()).toBe('Partial Outage');
    await expect.poll(() => page.locator('.update-card').count()).toBe(3);
    const metas = await page.locator('.update-card__meta').allTextContents();
    expect(metas.some((meta) => /\d{4}-\d{2}-\d{2} \d{2}:\d{2}/.test(meta))).toBe(false);
    expect(metas.map((meta) => meta.match(/^(Persistent Universe|RSI Platform|Service Update)/)?.[1])).toEqual([
      'Persistent Universe',
      'RSI Platform',
      'Service Update',
    ]);

    await page.getByRole('button', { name: 'Home', exact: true }).click();
    await openView(s, /^Ships$/, 'ships');
    const aurora = page.locator('.ship-card', { hasText: 'Aurora MR' }).locator('.ship-card__image img');
    await expect.poll(() => aurora.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(40);
    expect(services.requests.filter((r) => r.url === '/api/rsi-media/a1/store_slideshow_large.jpg')).toHaveLength(1);

    await page.getByRole('button', { name: 'Home', exact: true }).click();
    await openView(s, /^Player Marketplace$/, 'player-marketplace');
    await page.locator('.player-listing', { hasText: 'Pembroke Armor Helmet' }).locator('summary').click();
    const cdn = 'https://d3a1t0pe7zmm0w.cloudfront.net/marketplace/9101/';
    await expect.poll(() => [...new Set(s.outsidePictures)].sort()).toEqual([`${cdn}a.jpg`, `${cdn}b.jpg`]);
  });
});
