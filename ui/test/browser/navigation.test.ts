// Moving between views, the narrowest window, and the program's own reasons
// for a refused action, in the browser preview.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, fakeBridgeScript, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

// A desktop bridge with an empty history whose tracker refuses a log path.
const trackerBridge = fakeBridgeScript(`{
  set_close_to_tray: () => null,
  'plugin:autostart|is_enabled': () => false,
  'plugin:notification|is_permission_granted': () => true,
  'plugin:app|version': () => '0.32.1',
  'plugin:updater|check': () => null,
  get_gameplay_status: () => ({ available: false, monitoring: false, indexing: false, logPath: null, channel: null,
    currentSessionId: null, indexedSessions: 0, queuedBackups: 0, lastEventAt: null, lastError: null }),
  get_gameplay_snapshot: () => ({
    fetchedAt: new Date().toISOString(),
    status: { available: false, monitoring: false, indexing: false, logPath: null, channel: null,
      currentSessionId: null, indexedSessions: 0, queuedBackups: 0, lastEventAt: null, lastError: null },
    summary: { totalSessions: 0, totalEvents: 0, gameplayEvents: 0, creditsEarned: 0, creditsSpent: 0,
      missionsCompleted: 0, purchases: 0, cargoActions: 0, locationsVisited: 0, disconnects: 0 },
    categoryCounts: [], sessions: [], events: [], totalMatchingEvents: 0 }),
  set_game_log_path: () => { throw 'No Game.log was found at /games/missing/Game.log.'; },
}`);

describe('views in the browser preview', () => {
  it('opens a view at the top of the page with focus on its heading', async () => {
    session = await openPreview({ viewport: { width: 1280, height: 700 } });
    const { page } = session;
    const card = page.getByRole('button', { name: 'Live Sessions', exact: true });
    await card.scrollIntoViewIfNeeded();
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBeGreaterThan(100);
    await card.click();

    const heading = page.getByRole('heading', { name: 'Live Sessions', level: 2 });
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe('Live Sessions');
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
    const box = await heading.boundingBox();
    expect(box && box.y >= 0 && box.y + box.height <= 700).toBe(true);
    // the heading is no tab stop of its own, and a pointer user sees no focus ring
    expect(await heading.getAttribute('tabindex')).toBe('-1');
    expect(await heading.evaluate((el) => getComputedStyle(el).outlineStyle)).toBe('none');

    // and back home the same way
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.getByRole('button', { name: 'Home', exact: true }).click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe('Categories');
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
  });

  it('keeps the Live Sessions search usable at the narrowest window', async () => {
    session = await openPreview({ viewport: { width: 860, height: 900 } });
    const { page } = session;
    await page.getByRole('button', { name: 'Live Sessions', exact: true }).click();
    const search = page.getByPlaceholder('Search events, items, or locations');
    await expect.poll(() => search.isVisible()).toBe(true);
    const width = (await search.boundingBox())?.width ?? 0;
    expect(width).toBeGreaterThanOrEqual(220);
    // nothing of the page is pushed past the window's right edge
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(860);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('live-sessions-860.png'), fullPage: true });
  });

  it('shows the program\'s reason when it refuses a log path', async () => {
    session = await openPreview({ initScript: trackerBridge });
    const { page } = session;
    await page.getByRole('button', { name: 'Live Sessions', exact: true }).click();
    await page.getByRole('button', { name: 'Configure game log location' }).click();
    await page.getByLabel('Game.log or channel folder').fill('/games/missing/Game.log');
    await page.getByRole('button', { name: 'Save path' }).click();
    await expect
      .poll(() => page.locator('.tracker-banner__error').textContent())
      .toBe('No Game.log was found at /games/missing/Game.log.');
  });
});
