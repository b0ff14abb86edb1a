import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, removeFakeBridge } from '../test/fakeBridge';
import { App } from './App';
import { settingsStorageKey } from './useSettings';

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
  localStorage.clear();
});

const openSettings = () => fireEvent.click(screen.getByRole('button', { name: 'Open settings' }));
const toggle = (name: string) => screen.getByRole('checkbox', { name }) as HTMLInputElement;

describe('App settings and updates', () => {
  it('opens the settings from the gear; changes are stored and shown again on reopening', () => {
    render(<App />);
    expect(screen.queryByRole('dialog')).toBeNull();
    openSettings();
    fireEvent.click(toggle('Keep running in system tray'));
    fireEvent.change(screen.getByRole('combobox', { name: 'Server status' }), { target: { value: '15' } });
    fireEvent.click(screen.getByRole('button', { name: 'Close settings' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(JSON.parse(localStorage.getItem(settingsStorageKey)!)).toMatchObject({ keepRunningInTray: false, statusRefreshMinutes: 15 });
    openSettings();
    expect(toggle('Keep running in system tray').checked).toBe(false);
    expect((screen.getByRole('combobox', { name: 'Server status' }) as HTMLSelectElement).value).toBe('15');
    // the preview has no updater: the check does nothing
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(screen.getByRole('button', { name: 'Check for updates' })).toBeTruthy();
  });

  it.each([
    [{}, 1],
    [{ notifyAppUpdates: false }, 0],
    [{ notificationsEnabled: false }, 0],
  ])('in the desktop program with %o offers an update under the hero 8 s after start (%i notifications)', async (stored, sent) => {
    vi.useFakeTimers();
    localStorage.setItem(settingsStorageKey, JSON.stringify(stored));
    const bridge = installFakeBridge({
      set_close_to_tray: () => null,
      'plugin:autostart|is_enabled': () => false,
      'plugin:notification|is_permission_granted': () => true,
      'plugin:notification|notify': () => null,
      'plugin:app|version': () => '0.32.1',
      'plugin:updater|check': () => ({ rid: 7, version: '0.33.0', currentVersion: '0.32.1', date: null, body: '' }),
      'plugin:updater|download_and_install': () => new Promise(() => undefined),
    });
    const { container } = render(<App />);
    await act(async () => vi.advanceTimersByTime(8_000));
    const banner = container.querySelector('.status-hero + .app-update-banner');
    expect(banner?.textContent).toContain('Keldra 0.33.0 is available.');
    expect(bridge.callsOf('plugin:notification|notify')).toHaveLength(sent);

    openSettings();
    expect(screen.getByText('Version 0.33.0 is ready to install.')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Install update' })[0]);
    await act(async () => undefined);
    expect(bridge.callsOf('plugin:updater|download_and_install')).toEqual([{ rid: 7, onEvent: expect.any(Number) }]);
    expect(banner?.textContent).toContain('Downloading 0%');
  });
});
