// The My RSI view in the browser preview, on a fixture citizen page.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const closing = session;
  session = undefined;
  await closeAndCheck(closing);
});

const fixture = readFileSync(
  join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'api', 'rsi-citizens', 'en', 'citizens', 'Test_Pilot.html'),
  'utf8',
);

describe('My RSI in the browser preview', () => {
  it('loads a public profile, keeps the page\'s spelling of the handle and shows outside text as text', async () => {
    session = await openPreview();
    const { page, services } = session;
    // the page spells the handle "TEST_Pilot": the stored spelling is asked for after a reload
    services.setAnswer('/api/rsi-citizens/en/citizens/TEST_Pilot', { type: 'text/html; charset=utf-8', body: fixture });
    const citizenRequests = () => services.requests.map((entry) => entry.url as string).filter((url) => url.startsWith('/api/rsi-citizens/'));
    const card = page.locator('article.rsi-profile');
    const field = page.getByLabel('Public RSI handle');

    await page.getByRole('button', { name: 'My RSI' }).click();
    await field.fill('  Test_Pilot  ');
    await field.press('Enter');
    await expect.poll(() => card.locator('h3').textContent()).toBe('Test Pilot');
    expect(citizenRequests()).toEqual(['/api/rsi-citizens/en/citizens/Test_Pilot']);
    expect(await card.locator('.rsi-profile__handle').textContent()).toBe('@TEST_Pilot');
    expect(await field.inputValue()).toBe('TEST_Pilot');
    expect(await page.evaluate(() => localStorage.getItem('keldra:ui-state:v1:my-rsi.public-handle'))).toBe('"TEST_Pilot"');
    await expect.poll(() => session!.outsidePictures).toContain('https://robertsspaceindustries.com/media/avatars/test-pilot.jpg');
    expect(await card.locator('.rsi-profile__facts dd').allTextContents()).toEqual([
      'Freelancer',
      'Jan 1, 2014',
      'English, German',
      'https://pilot.example/home',
    ]);
    expect(await card.locator('.rsi-profile__facts a').count()).toBe(0);
    expect(await card.locator('.rsi-profile__organization').getAttribute('href')).toBe('https://robertsspaceindustries.com/orgs/TSTRD');
    expect(await card.locator('.rsi-profile__organization strong').textContent()).toBe('Test R&D Corp');
    expect(await card.locator('.rsi-profile__bio p').textContent()).toBe(
      'Flies cargo. Mentions <img src=x onerror="window.__bioRan=1"> as a joke.',
    );
    expect(await card.locator('.rsi-profile__bio img').count()).toBe(0);
    expect(await page.evaluate(() => (window as { __bioRan?: unknown }).__bioRan)).toBeUndefined();
    for (const link of await page.locator('.my-rsi-section a').all()) {
      expect(await link.getAttribute('target')).toBe('_blank');
      expect(await link.getAttribute('rel')).toBe('noreferrer');
    }
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('my-rsi-profile.png'), fullPage: true });

    await page.reload();
    await page.getByRole('button', { name: 'My RSI' }).click();
    await expect.poll(() => card.locator('h3').textContent()).toBe('Test Pilot');
    expect(citizenRequests().at(-1)).toBe('/api/rsi-citizens/en/citizens/TEST_Pilot');

    await field.fill('nobody');
    await page.getByRole('button', { name: 'Refresh profile' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('No public RSI profile was found for that handle.');
    expect(await card.count()).toBe(0);

    const asked = citizenRequests().length;
    await field.fill('-bad');
    await page.getByRole('button', { name: 'Load profile' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('Enter a valid public RSI handle.');
    expect(citizenRequests().length).toBe(asked);
    expect(await page.evaluate(() => localStorage.getItem('keldra:ui-state:v1:my-rsi.public-handle'))).toBe('"TEST_Pilot"');
  });
});
