// The page in a real browser: the preview's home frame, the view switch and the
// page-wide refresh, against the fake-services server.
import { afterEach, describe, expect, it } from 'vitest';
import { homeCards as cards } from '../navigation';
import { artifactPath, closeAndCheck, fakeBridgeScript, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

// The summary of ui/test/fixtures/api/rsi-status-page.html.
const statusFixtureMessage = 'Scheduled Maintenance In Progress';

const fakeBridge = fakeBridgeScript(`{ 'plugin:opener|open_url': () => null }`);

async function currentView(s: PreviewSession): Promise<string | null> {
  return s.page.locator('.app-shell').getAttribute('data-view');
}

async function pageRefreshes(s: PreviewSession): Promise<number> {
  return s.page.evaluate(() => (window as { __keldraTest?: { pageRefreshes: number } }).__keldraTest?.pageRefreshes ?? 0);
}

describe('browser preview', () => {
  it('shows the home frame with its pictures, from loopback only', async () => {
    session = await openPreview();
    const { page, services } = session;
    await expect.poll(() => page.locator('.category-card').count()).toBe(13);
    expect(await page.title()).toBe('Keldra');
    expect(await page.locator('.status-hero .status-pill').textContent()).toBe('Categories');
    await expect
      .poll(() => page.locator('.community-disclaimer__badge').evaluate((img: HTMLImageElement) => img.naturalWidth))
      .toBe(156);
    await expect
      .poll(() => services.requests.some((r) => r.url.startsWith('/fake-hosts/') && r.url.endsWith('.jpg') && r.status === 200))
      .toBe(true);
    // the desktop bridge's modules are not loaded at start
    expect(services.requests.some((r) => /linkOpener|httpBridge/.test(r.url ?? ''))).toBe(false);
    expect(await page.evaluate(() => '__KELDRA_BRIDGE__' in window)).toBe(false);
    // the status fixture's summary has arrived, so every start request has been asked
    await expect
      .poll(() => page.getByRole('button', { name: 'Server Status', exact: true }).textContent())
      .toContain(statusFixtureMessage);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('home.png'), fullPage: true });
    expect(services.requests.filter((r) => r.status !== 200)).toEqual([]);
  });

  it('switches through every view id from the navigation', async () => {
    session = await openPreview();
    const { page } = session;
    const seen = new Set([await currentView(session)]);
    for (const [title, view, pillBeforeData] of cards) {
      await page.getByRole('button', { name: title, exact: true }).click();
      expect(await currentView(session)).toBe(view);
      // the preview's sample tracker status is monitoring; the status fixture is under maintenance
      const pill = view === 'gameplay' ? 'Log Monitoring' : view === 'status' ? statusFixtureMessage : pillBeforeData;
      await expect.poll(() => page.locator('.status-hero .status-pill').textContent()).toBe(pill);
      seen.add(view);
      if (view === 'ships') await page.screenshot({ path: artifactPath('feed-frame.png') });
      await page.getByRole('button', { name: 'Home', exact: true }).click();
      expect(await currentView(session)).toBe('home');
    }
    await page.getByRole('button', { name: 'My RSI' }).click();
    expect(await currentView(session)).toBe('my-rsi');
    expect(await page.getByRole('button', { name: 'My RSI' }).getAttribute('aria-current')).toBe('page');
    expect(await page.locator('.status-hero .status-pill').count()).toBe(0);
    seen.add('my-rsi');
    expect(seen.size).toBe(15);
  });
});

describe('desktop bridge', () => {
  it('refreshes on "tray-refresh" always and on focus at most once per 30 s', async () => {
    session = await openPreview({ initScript: fakeBridge, fakeClock: true });
    const { page } = session;
    await expect.poll(() => page.evaluate(() => (window as any).__fakeBridge.listeners['tray-refresh']?.length ?? 0)).toBe(1);
    expect(await pageRefreshes(session)).toBe(0);

    await page.evaluate(() => (window as any).__fakeBridge.emit('tray-refresh'));
    await page.evaluate(() => (window as any).__fakeBridge.emit('tray-refresh'));
    expect(await pageRefreshes(session)).toBe(2);

    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    expect(await pageRefreshes(session)).toBe(2);

    await page.clock.fastForward(30_000);
    await page.evaluate(() => {
      window.dispatchEvent(new Event('focus'));
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new Event('focus'));
    });
    expect(await pageRefreshes(session)).toBe(3);

    await page.clock.fastForward(29_000);
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    expect(await pageRefreshes(session)).toBe(3);
    await page.clock.fastForward(1_000);
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    expect(await pageRefreshes(session)).toBe(4);
  });

  it('hands an outside link to the opener, loading it on the first click only', async () => {
    session = await openPreview({ initScript: fakeBridge });
    const { page, context, services } = session;
    await page.getByRole('button', { name: 'Ships', exact: true }).click();
    const pagesBefore = context.pages().length;
    await page.getByRole('link', { name: 'UEX + Star Citizen Wiki' }).click();
    await expect
      .poll(() =>
        page.evaluate(() => ((window as any).__fakeBridge.calls as [string, unknown][]).filter(([cmd]) => cmd.startsWith('plugin:opener|'))),
      )
      .toEqual([['plugin:opener|open_url', { url: '/fake-hosts/uexcorp.space/vehicles/home' }]]);
    expect(services.requests.filter((r) => /linkOpener/.test(r.url ?? ''))).toHaveLength(1);
    expect(context.pages()).toHaveLength(pagesBefore);
    expect(page.url()).toBe(`${services.origin}/`);
  });
});
