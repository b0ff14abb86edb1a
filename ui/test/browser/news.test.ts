// The Spectrum feeds, the service status and the Comm-Link news in a real
// browser: each frame fills from the fake services, a failing refresh keeps
// what was saved, and the unread marks follow what a start brings.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';
import { knownButNewestScript, newestThread, unreadKey } from './unreadSeed';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const feeds = [
  { card: 'Announcements', key: 'keldra:announcements-snapshot:v1', failure: 'Spectrum returned 503.' },
  { card: 'Patch Notes', key: 'velmora:patch-notes-snapshot', failure: 'Spectrum returned 503.' },
  { card: 'Server Status', key: 'velmora:last-snapshot', failure: 'RSI status service returned 503.' },
  { card: 'News', key: 'velmora:news-snapshot', failure: 'RSI Comm-Link returned 503.' },
];

describe('feeds in the browser preview', () => {
  it('each frame fills from its source; a failing refresh keeps the saved snapshot', async () => {
    session = await openPreview();
    const { page, services } = session;
    const frame = page.locator('.feed-frame');
    const stored = (key: string) => page.evaluate((k) => localStorage.getItem(k), key);

    for (const { card, key } of feeds) {
      await page.getByRole('button', { name: card, exact: true }).click();
      await expect.poll(() => frame.locator('.timestamp').textContent()).toBe('Updated just now');
      await expect.poll(() => stored(key)).not.toBeNull();
      await page.getByRole('button', { name: 'Home', exact: true }).click();
    }

    services.setErrorStatus(503);
    for (const { card, key, failure } of feeds) {
      const before = await stored(key);
      await page.getByRole('button', { name: card, exact: true }).click();
      await frame.getByRole('button', { name: 'Refresh' }).click();
      const notice = frame.getByRole('alert');
      await expect.poll(() => notice.textContent()).toBe(
        `Refresh failed${failure}Showing the last saved updates from this device.`,
      );
      expect(await frame.locator('.timestamp').textContent()).toBe('Updated just now');
      expect(await stored(key)).toBe(before);
      if (card === 'Server Status') {
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: artifactPath('status-refresh-failed.png') });
      }
      await page.getByRole('button', { name: 'Home', exact: true }).click();
    }
  });
});

describe('unread marks in the browser preview', () => {
  it('a thread newer than every known one is unread after the first refresh', async () => {
    session = await openPreview({ initScript: knownButNewestScript });
    const { page } = session;
    const unread = () =>
      page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null')?.announcements.unreadIds, unreadKey);
    await expect.poll(unread).toEqual([newestThread]);
  });
});
