// Every shell command the settings and the updater call, in one place, so the
// program's side can be checked against this list. Desktop only: each call
// rejects with an Error when there is no bridge, and with the program's error
// text (a plain string) when the command fails.
//
//   set_close_to_tray             {enabled: boolean}            → null
//   plugin:autostart|is_enabled   {}                            → boolean
//   plugin:autostart|enable       {}                            → null
//   plugin:autostart|disable      {}                            → null
//   plugin:notification|is_permission_granted {}                → boolean
//   plugin:notification|request_permission    {}                → "granted" | "denied" | "default"
//   plugin:notification|notify    {options: {title, body}, view?} → null; a click on the
//     notification shows the window and emits "notification-activated" {view} (null without)
//   plugin:app|version            {}                            → "0.32.1"
//   plugin:updater|check          {timeout: ms}                 → null (nothing newer) or
//                                                                 {rid, version, currentVersion, date, body}
//   plugin:updater|download_and_install {rid, onEvent: <channel id>} → null, after the progress
//     messages {event:"Started", data:{contentLength: number|null}},
//     {event:"Progress", data:{chunkLength}} … and {event:"Finished"}, each emitted as the
//     event "updater-progress:<channel id>" with the message as its payload
//   plugin:resources|close        {rid}                         → null (releases an update handle)
//   plugin:process|restart        {}                            → never answers: the program restarts
import { invoke, listen, unlisten } from './bridge';

export function setCloseToTray(enabled: boolean): Promise<unknown> {
  return invoke('set_close_to_tray', { enabled });
}

export async function isLaunchAtLoginEnabled(): Promise<boolean> {
  return (await invoke('plugin:autostart|is_enabled', {})) === true;
}

export async function setLaunchAtLogin(enabled: boolean): Promise<void> {
  await invoke(enabled ? 'plugin:autostart|enable' : 'plugin:autostart|disable', {});
}

export async function isNotificationPermissionGranted(): Promise<boolean> {
  return (await invoke('plugin:notification|is_permission_granted', {})) === true;
}

export async function requestNotificationPermission(): Promise<string> {
  return String(await invoke('plugin:notification|request_permission', {}));
}

// The page's one way to raise a system notification; `view` is the view a
// click on it opens.
export async function sendSystemNotification(title: string, body: string, view?: string): Promise<void> {
  await invoke('plugin:notification|notify', view ? { options: { title, body }, view } : { options: { title, body } });
}

export async function installedVersion(): Promise<string> {
  const version = await invoke('plugin:app|version', {});
  if (typeof version !== 'string' || !version) throw new Error('The program reported no version.');
  return version;
}

export interface UpdateHandle {
  rid: number;
  version: string;
}

export async function checkForUpdate(timeoutMs: number): Promise<UpdateHandle | null> {
  const answer = await invoke<{ rid?: unknown; version?: unknown } | null>('plugin:updater|check', { timeout: timeoutMs });
  if (answer === null || answer === undefined) return null;
  if (typeof answer.rid !== 'number' || typeof answer.version !== 'string') {
    throw new Error('The updater answered an update without a handle or version.');
  }
  return { rid: answer.rid, version: answer.version };
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

let lastChannelId = 0;

// Downloads and installs a held update, handing each progress message to
// onEvent; the channel is registered before the download starts and dropped
// when it ends.
export async function downloadAndInstallUpdate(rid: number, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const channel = ++lastChannelId;
  const stop = await listen<DownloadEvent>(`updater-progress:${channel}`, onEvent);
  try {
    await invoke('plugin:updater|download_and_install', { rid, onEvent: channel });
  } finally {
    unlisten(stop);
  }
}

export async function releaseUpdateHandle(rid: number): Promise<void> {
  await invoke('plugin:resources|close', { rid });
}

export async function restartProgram(): Promise<void> {
  await invoke('plugin:process|restart', {});
}
