import { useId, type ReactNode } from 'react';
import { Bell, Clock, Download, Power, RefreshCw, Settings, type LucideIcon } from 'lucide-react';
import { DialogFrame, type DialogClasses } from './DialogFrame';
import { downloadingLabel } from './UpdateBanner';
import {
  contentRefreshChoices,
  statusRefreshChoices,
  type AppSettings,
  type NotificationPermission,
} from './useSettings';
import type { UpdaterState } from './useUpdater';

export interface SettingsDialogProps {
  settings: AppSettings;
  notificationPermission: NotificationPermission;
  error: string | null;
  onClose: () => void;
  onUpdate: (changes: Partial<AppSettings>) => void;
  onSetNotifications: (enabled: boolean) => void;
  onSetLaunchAtStartup: (enabled: boolean) => void;
  onTestNotification: () => void;
  updater: UpdaterState;
  onCheckForUpdates: () => void;
  onInstallUpdate: () => void;
}

interface ToggleProps {
  label: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}

// A label with a switch; the real checkbox stays focusable under the switch.
function Toggle({ label, checked, disabled = false, onChange }: ToggleProps) {
  return (
    <label className={disabled ? 'settings-toggle settings-toggle--disabled' : 'settings-toggle'}>
      <span>{label}</span>
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      <span className="settings-switch" aria-hidden />
    </label>
  );
}

interface ChoiceProps {
  label: string;
  value: number;
  choices: readonly number[];
  onChange: (minutes: number) => void;
}

function MinutesChoice({ label, value, choices, onChange }: ChoiceProps) {
  return (
    <label className="settings-choice">
      <span>{label}</span>
      <select value={value} onChange={(event) => onChange(Number(event.target.value))}>
        {choices.map((minutes) => (
          <option key={minutes} value={minutes}>
            {minutes} minutes
          </option>
        ))}
      </select>
    </label>
  );
}

function Group({ icon: Icon, title, children }: { icon: LucideIcon; title: string; children: ReactNode }) {
  const headingId = useId();
  return (
    <section className="settings-group" aria-labelledby={headingId}>
      <h3 id={headingId}>
        <Icon size={18} aria-hidden />
        {title}
      </h3>
      {children}
    </section>
  );
}

function UpdateCommand({ updater, onCheck, onInstall }: { updater: UpdaterState; onCheck: () => void; onInstall: () => void }) {
  const busy = (label: string) => (
    <button type="button" className="settings-command" disabled>
      <RefreshCw size={16} className="spin" aria-hidden />
      {label}
    </button>
  );
  switch (updater.status) {
    case 'available':
      return (
        <button type="button" className="settings-command" onClick={onInstall}>
          <Download size={16} aria-hidden />
          Install update
        </button>
      );
    case 'checking':
      return busy('Checking...');
    case 'downloading':
      return busy(downloadingLabel(updater.progress));
    case 'installing':
      return busy('Installing...');
    default:
      return (
        <button type="button" className="settings-command" onClick={onCheck}>
          <RefreshCw size={16} aria-hidden />
          Check for updates
        </button>
      );
  }
}

const settingsDialogClasses: DialogClasses = {
  backdrop: 'settings-backdrop',
  dialog: 'settings-dialog',
  header: 'settings-dialog__header',
};

// Every control takes effect at once; closing undoes nothing.
export function SettingsDialog(props: SettingsDialogProps) {
  const { settings, updater, onClose, onUpdate } = props;
  const notificationsOff = !settings.notificationsEnabled;
  const notifyToggles: [string, keyof AppSettings][] = [
    ['New announcements', 'notifyAnnouncements'],
    ['Server status changes', 'notifyStatus'],
    ['New patch notes', 'notifyPatchNotes'],
    ['New RSI news', 'notifyNews'],
    ['Keldra updates', 'notifyAppUpdates'],
  ];

  return (
    <DialogFrame
      caption="Application"
      title={
        <>
          <Settings size={22} aria-hidden />
          Settings
        </>
      }
      closeLabel="Close settings"
      onClose={onClose}
      classes={settingsDialogClasses}
    >
      <Group icon={Power} title="Background">
        <Toggle
          label="Keep running in system tray"
          checked={settings.keepRunningInTray}
          onChange={(on) => onUpdate({ keepRunningInTray: on })}
        />
        <Toggle label="Launch at startup" checked={settings.launchAtStartup} onChange={props.onSetLaunchAtStartup} />
      </Group>

      <Group icon={Bell} title="Notifications">
        <Toggle label="System notifications" checked={settings.notificationsEnabled} onChange={props.onSetNotifications} />
        <div className="settings-subgroup" role="group" aria-label="Notification kinds" aria-disabled={notificationsOff}>
          {notifyToggles.map(([label, key]) => (
            <Toggle
              key={key}
              label={label}
              checked={settings[key] === true}
              disabled={notificationsOff}
              onChange={(on) => onUpdate({ [key]: on })}
            />
          ))}
        </div>
        <button type="button" className="settings-command" disabled={notificationsOff} onClick={props.onTestNotification}>
          <Bell size={16} aria-hidden />
          Send test notification
        </button>
        {props.notificationPermission === 'denied' && (
          <p className="settings-error">Notification permission is blocked by the operating system.</p>
        )}
      </Group>

      <Group icon={Clock} title="Refresh intervals">
        <div className="settings-choices">
          <MinutesChoice
            label="Server status"
            value={settings.statusRefreshMinutes}
            choices={statusRefreshChoices}
            onChange={(minutes) => onUpdate({ statusRefreshMinutes: minutes })}
          />
          <MinutesChoice
            label="Announcements, patch notes, and news"
            value={settings.contentRefreshMinutes}
            choices={contentRefreshChoices}
            onChange={(minutes) => onUpdate({ contentRefreshMinutes: minutes })}
          />
        </div>
      </Group>

      <Group icon={Download} title="Application updates">
        <div className="settings-version">
          <span>Installed version</span>
          <strong>{updater.currentVersion}</strong>
        </div>
        {updater.status === 'available' && (
          <p className="settings-update-note">Version {updater.availableVersion} is ready to install.</p>
        )}
        {updater.status === 'up-to-date' && <p className="settings-update-note">Keldra is up to date.</p>}
        {updater.status === 'error' && updater.error && <p className="settings-error">{updater.error}</p>}
        <UpdateCommand updater={updater} onCheck={props.onCheckForUpdates} onInstall={props.onInstallUpdate} />
      </Group>

      {props.error && (
        <p className="settings-error settings-dialog__error" role="alert">
          {props.error}
        </p>
      )}
    </DialogFrame>
  );
}
