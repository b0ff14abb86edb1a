// The page's caller of the program's own gameplay commands. In the browser
// preview the same functions answer from the sample history instead. Failures
// pass on unchanged: the back end rejects with a plain text, not an Error.
import { invoke, isDesktopApp } from '../frame/bridge';
import type { GameplayDrilldown, GameplaySnapshot, GameplayStatus, SnapshotQuery } from './gameplayRecords';

// The sample history is loaded on first use, so it stays out of the desktop
// program's start-up script.
const preview = () => import('./previewData');

export async function getGameplayStatus(): Promise<GameplayStatus> {
  if (!isDesktopApp()) return (await preview()).previewStatus();
  return invoke<GameplayStatus>('get_gameplay_status', {});
}

// "all" asks for every category; a blank search asks for none; the stream
// always starts at the newest event.
export async function getGameplaySnapshot(query: SnapshotQuery): Promise<GameplaySnapshot> {
  if (!isDesktopApp()) return (await preview()).previewSnapshot(query);
  const search = query.search.trim();
  return invoke<GameplaySnapshot>('get_gameplay_snapshot', {
    sessionId: query.sessionId,
    category: query.category === 'all' ? null : query.category,
    search: search === '' ? null : search,
    offset: 0,
    limit: query.limit,
  });
}

// Without a group key the answer holds the metric's groups.
export async function getGameplayDrilldown(
  metric: string,
  sessionId: number | null,
  limit: number,
  groupKey: string | null = null,
): Promise<GameplayDrilldown> {
  if (!isDesktopApp()) return (await preview()).previewDrilldown(metric, sessionId, limit, groupKey);
  return invoke<GameplayDrilldown>('get_gameplay_drilldown', { metric, sessionId, groupKey, limit });
}

// The path the back end found and has already adopted, or null.
export async function autoDetectGameLog(): Promise<string | null> {
  if (!isDesktopApp()) return (await preview()).previewLogPath;
  const found = await invoke<unknown>('auto_detect_game_log', {});
  return typeof found === 'string' ? found : null;
}

export async function setGameLogPath(path: string): Promise<void> {
  if (!isDesktopApp()) return;
  await invoke('set_game_log_path', { path });
}

export async function rescanGameLogs(): Promise<void> {
  if (!isDesktopApp()) return;
  await invoke('rescan_game_logs', {});
}
