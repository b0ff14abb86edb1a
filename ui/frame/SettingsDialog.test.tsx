import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';
import { defaultSettings } from './useSettings';
import type { UpdaterState } from './useUpdater';

const idleUpdater: UpdaterState = {
  currentVersion: '0.32.1',
  availableVersion: null,
  status: 'idle',
  progress: null,
  error: null,
  dismissed: false,
};

function props(overrides: Partial<SettingsDialogProps> = {}): SettingsDialogProps {
  return {
    settings: defaultSettings,
    notificationPermission: 'granted',
    error: null,
    onClose: vi.fn(),
    onUpdate: vi.fn(),
    onSetNotifications: vi.fn(),
    onSetLaunchAtStartup: vi.fn(),
    onTestNotification: vi.fn(),
    updater: idleUpdater,
    onCheckForUpdates: vi.fn(),
    onInstallUpdate: vi.fn(),
    ...overrides,
  };
}

const toggle = (name: string) => screen.getByRole('checkbox', { name }) as HTMLInputElement;
const notifyKinds = ['New announcements', 'Server status changes', 'New patch notes', 'New RSI news', 'Keldra updates'];

describe('SettingsDialog', () => {
  it('is a modal dialog named by its title, showing the current settings', () => {
    render(<SettingsDialog {...props({ settings: { ...defaultSettings, launchAtStartup: true } })} />);
    const dialog = screen.getByRole('dialog', { name: 'Settings' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(within(dialog).getByText('Application').className).toBe('eyebrow');
    expect(['Background', 'Notifications', 'Refresh intervals', 'Application updates'].map((name) => screen.getByRole('heading', { name }).tagName)).toEqual([
      'H3',
      'H3',
      'H3',
      'H3',
    ]);
    expect(toggle('Keep running in system tray').checked).toBe(true);
    expect(toggle('Launch at startup').checked).toBe(true);
    expect(notifyKinds.map((name) => toggle(name).checked)).toEqual([true, true, true, false, true]);
  });

  it('sends each control to its action at once, the minutes as numbers', () => {
    const p = props();
    render(<SettingsDialog {...p} />);
    fireEvent.click(toggle('Keep running in system tray'));
    fireEvent.click(toggle('Launch at startup'));
    fireEvent.click(toggle('System notifications'));
    fireEvent.click(toggle('New RSI news'));
    fireEvent.click(toggle('Keldra updates'));
    fireEvent.click(screen.getByRole('button', { name: 'Send test notification' }));
    const status = screen.getByRole('combobox', { name: 'Server status' }) as HTMLSelectElement;
    const content = screen.getByRole('combobox', { name: 'Announcements, patch notes, and news' }) as HTMLSelectElement;
    expect([...status.options].map((o) => o.text)).toEqual(['2 minutes', '5 minutes', '10 minutes', '15 minutes']);
    expect([...content.options].map((o) => o.text)).toEqual(['5 minutes', '10 minutes', '15 minutes', '30 minutes']);
    expect([status.value, content.value]).toEqual(['5', '10']);
    fireEvent.change(status, { target: { value: '2' } });
    fireEvent.change(content, { target: { value: '30' } });
    expect(p.onUpdate).toHaveBeenNthCalledWith(1, { keepRunningInTray: false });
    expect(p.onUpdate).toHaveBeenNthCalledWith(2, { notifyNews: true });
    expect(p.onUpdate).toHaveBeenNthCalledWith(3, { notifyAppUpdates: false });
    expect(p.onUpdate).toHaveBeenNthCalledWith(4, { statusRefreshMinutes: 2 });
    expect(p.onUpdate).toHaveBeenNthCalledWith(5, { contentRefreshMinutes: 30 });
    expect(p.onSetLaunchAtStartup).toHaveBeenCalledWith(true);
    expect(p.onSetNotifications).toHaveBeenCalledWith(false);
    expect(p.onTestNotification).toHaveBeenCalledTimes(1);
  });

  it('with notifications off disables the kinds and the test, keeping their values', () => {
    render(
      <SettingsDialog
        {...props({ settings: { ...defaultSettings, notificationsEnabled: false, notifyNews: true }, notificationPermission: 'denied' })}
      />,
    );
    expect(notifyKinds.map((name) => [toggle(name).disabled, toggle(name).checked])).toEqual([
      [true, true],
      [true, true],
      [true, true],
      [true, true],
      [true, true],
    ]);
    expect(screen.getByRole('group', { name: 'Notification kinds' }).getAttribute('aria-disabled')).toBe('true');
    expect((screen.getByRole('button', { name: 'Send test notification' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Notification permission is blocked by the operating system.')).toBeTruthy();
    expect(toggle('System notifications').disabled).toBe(false);
  });

  it.each([
    [{}, 'Check for updates', false, null],
    [{ status: 'up-to-date' }, 'Check for updates', false, 'Keldra is up to date.'],
    [{ status: 'error', error: 'No published Keldra release is available yet.' }, 'Check for updates', false, 'No published Keldra release is available yet.'],
    [{ status: 'available', availableVersion: '0.33.0' }, 'Install update', false, 'Version 0.33.0 is ready to install.'],
    [{ status: 'checking' }, 'Checking...', true, null],
    [{ status: 'downloading', progress: null }, 'Downloading...', true, null],
    [{ status: 'downloading', progress: 7 }, 'Downloading 7%', true, null],
    [{ status: 'installing', progress: 100 }, 'Installing...', true, null],
  ] as const)('updates %o: "%s"', (updater, label, disabled, note) => {
    const p = props({ updater: { ...idleUpdater, ...updater } });
    render(<SettingsDialog {...p} />);
    const group = screen.getByRole('region', { name: 'Application updates' });
    expect(within(group).getByText('Installed version').nextElementSibling?.textContent).toBe('0.32.1');
    const paragraphs = [...group.querySelectorAll('p')].map((line) => line.textContent);
    expect(paragraphs).toEqual(note === null ? [] : [note]);
    const command = within(group).getByRole('button') as HTMLButtonElement;
    expect(command.textContent).toBe(label);
    expect(command.disabled).toBe(disabled);
    fireEvent.click(command);
    const action = label === 'Install update' ? p.onInstallUpdate : p.onCheckForUpdates;
    expect(action).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });

  it('shows the settings error as an alert', () => {
    render(<SettingsDialog {...props({ error: 'Could not update startup behavior.' })} />);
    expect(screen.getByRole('alert').textContent).toBe('Could not update startup behavior.');
  });

  it('closes on Escape anywhere, a press on the backdrop and the close button, not inside', () => {
    const onClose = vi.fn();
    const { container } = render(<SettingsDialog {...props({ onClose })} />);
    fireEvent.mouseDown(screen.getByRole('dialog'));
    fireEvent.mouseDown(screen.getByText('Background'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(container.querySelector('.settings-backdrop')!);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    const close = screen.getByRole('button', { name: 'Close settings' });
    expect(close.getAttribute('title')).toBe('Close settings');
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('takes focus to its close button and back, and locks page scroll while open', () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const { unmount } = render(<SettingsDialog {...props()} />);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close settings' }));
    expect(document.body.style.overflow).toBe('hidden');
    unmount();
    expect(document.activeElement).toBe(opener);
    expect(document.body.style.overflow).toBe('');
    opener.remove();
  });
});
