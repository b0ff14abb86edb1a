// The settings dialog and the update banner in a real browser, against the
// fake-services server.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, fakeBridgeScript, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

// A desktop bridge whose updater offers 0.33.0 and whose download waits for
// the test to send its progress messages.
const updaterBridge = fakeBridgeScript(`{
  set_close_to_tray: () => null,
  'plugin:autostart|is_enabled': () => false,
  'plugin:notification|is_permission_granted': () => true,
  'plugin:notification|notify': () => null,
  'plugin:app|version': () => '0.32.1',
  'plugin:updater|check': () => ({ rid: 1, version: '0.33.0', currentVersion: '0.32.1', date: null, body: '' }),
  'plugin:updater|download_and_install': () => new Promise(() => undefined),
}`);

describe('settings in the browser preview', () => {
  it('opens from the gear, takes each change at once and keeps it across a reload', async () => {
    // tall enough to show the whole dialog in the screenshot
    session = await openPreview({ viewport: { width: 1280, height: 1000 } });
    const { page } = session;
    await page.getByRole('button', { name: 'Open settings' }).click();
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await expect.poll(() => dialog.isVisible()).toBe(true);
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Close settings');
    expect(await dialog.getByText('0.32.1').textContent()).toBe('0.32.1');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('settings-dialog.png') });

    await dialog.getByRole('checkbox', { name: 'Keep running in system tray' }).uncheck();
    await dialog.getByRole('checkbox', { name: 'Launch at startup' }).check();
    await dialog.getByRole('checkbox', { name: 'New RSI news' }).check();
    await dialog.getByRole('combobox', { name: 'Server status' }).selectOption({ label: '15 minutes' });
    await dialog.getByRole('checkbox', { name: 'System notifications' }).uncheck();
    expect(await dialog.getByRole('checkbox', { name: 'New announcements' }).isDisabled()).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Send test notification' }).isDisabled()).toBe(true);
    // the preview has no updater
    await dialog.getByRole('button', { name: 'Check for updates' }).click();
    expect(await dialog.getByRole('button', { name: 'Check for updates' }).isEnabled()).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);

    await page.reload();
    await page.getByRole('button', { name: 'Open settings' }).click();
    const checked = async (name: string) => dialog.getByRole('checkbox', { name }).isChecked();
    expect(await checked('Keep running in system tray')).toBe(false);
    expect(await checked('Launch at startup')).toBe(true);
    expect(await checked('New RSI news')).toBe(true);
    expect(await checked('System notifications')).toBe(false);
    expect(await dialog.getByRole('combobox', { name: 'Server status' }).inputValue()).toBe('15');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('velmora:settings') ?? 'null'));
    expect(stored).toMatchObject({ keepRunningInTray: false, launchAtStartup: true, notifyNews: true, statusRefreshMinutes: 15 });
    expect(await page.locator('.app-update-banner').count()).toBe(0);

    // a press on the backdrop closes; one inside the dialog does not
    await dialog.getByRole('heading', { name: 'Background' }).click();
    expect(await dialog.count()).toBe(1);
    await page.mouse.click(8, 500);
    await expect.poll(() => dialog.count()).toBe(0);
  });
});

describe('updates with the desktop bridge', () => {
  it('offers the update 8 s after start and shows the download progress', async () => {
    session = await openPreview({ initScript: updaterBridge, fakeClock: true });
    const { page } = session;
    const banner = page.locator('.app-update-banner');
    await page.clock.fastForward(7_000);
    expect(await banner.count()).toBe(0);
    await page.clock.fastForward(1_000);
    await expect.poll(() => banner.textContent()).toContain('Keldra 0.33.0 is available.');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('update-banner.png'), clip: { x: 0, y: 0, width: 1280, height: 420 } });

    await banner.getByRole('button', { name: 'Install update' }).click();
    const channel = await page.evaluate(
      () => ((window as any).__fakeBridge.calls as [string, { onEvent: number }][]).find(([cmd]) => cmd === 'plugin:updater|download_and_install')?.[1].onEvent,
    );
    await page.evaluate((id) => {
      const emit = (window as any).__fakeBridge.emit;
      emit(`updater-progress:${id}`, { event: 'Started', data: { contentLength: 4000 } });
      emit(`updater-progress:${id}`, { event: 'Progress', data: { chunkLength: 1000 } });
    }, channel);
    await expect.poll(() => banner.textContent()).toContain('Downloading 25%');
    expect(await banner.getByRole('button', { name: 'Please wait' }).isDisabled()).toBe(true);

    await page.getByRole('button', { name: 'Open settings' }).click();
    const command = page.getByRole('dialog').getByRole('button', { name: 'Downloading 25%' });
    expect(await command.isDisabled()).toBe(true);
    await page.screenshot({ path: artifactPath('settings-dialog-downloading.png') });
  });
});
