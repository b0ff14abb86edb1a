import { afterEach, describe, expect, it } from 'vitest';
import {
  autoDetectGameLog,
  getGameplayDrilldown,
  getGameplaySnapshot,
  getGameplayStatus,
  rescanGameLogs,
  setGameLogPath,
} from './gameplayClient';
import type { SnapshotQuery } from './gameplayRecords';
import { previewLogPath } from './previewData';
import { installFakeBridge, removeFakeBridge } from '../test/fakeBridge';

afterEach(removeFakeBridge);

describe('gameplay client in the desktop program', () => {
  it.each<[string, SnapshotQuery, Record<string, unknown>]>([
    [
      '"all" and a blank search ask for none',
      { sessionId: null, category: 'all', search: '   ', limit: 100 },
      { sessionId: null, category: null, search: null, offset: 0, limit: 100 },
    ],
    [
      'a search with blanks around is trimmed',
      { sessionId: 7, category: 'Commerce', search: '  fuel \t', limit: 300 },
      { sessionId: 7, category: 'Commerce', search: 'fuel', offset: 0, limit: 300 },
    ],
    [
      'only the exact "all" means every category',
      { sessionId: -2, category: 'All', search: '', limit: 500 },
      { sessionId: -2, category: 'All', search: null, offset: 0, limit: 500 },
    ],
  ])('snapshot: %s', async (_, query, sent) => {
    const bridge = installFakeBridge(() => ({}));
    await getGameplaySnapshot(query);
    expect(bridge.calls).toEqual([['get_gameplay_snapshot', sent]]);
  });

  it('sends the drill-down with groupKey null for the groups, and the other commands by name', async () => {
    const bridge = installFakeBridge((cmd) => (cmd === 'auto_detect_game_log' ? '/games/LIVE/Game.log' : null));
    await getGameplayDrilldown('purchases', 7, 200);
    await getGameplayDrilldown('sessions', null, 100, '12');
    await getGameplayStatus();
    expect(await autoDetectGameLog()).toBe('/games/LIVE/Game.log');
    expect(await setGameLogPath('  /games/LIVE ')).toBeUndefined();
    expect(await rescanGameLogs()).toBeUndefined();
    expect(bridge.calls).toEqual([
      ['get_gameplay_drilldown', { metric: 'purchases', sessionId: 7, groupKey: null, limit: 200 }],
      ['get_gameplay_drilldown', { metric: 'sessions', sessionId: null, groupKey: '12', limit: 100 }],
      ['get_gameplay_status', {}],
      ['auto_detect_game_log', {}],
      ['set_game_log_path', { path: '  /games/LIVE ' }],
      ['rescan_game_logs', {}],
    ]);
  });

  it('answers null when auto-detect found nothing', async () => {
    installFakeBridge(() => null);
    expect(await autoDetectGameLog()).toBeNull();
  });

  it('passes the back end\'s plain-text failures on unchanged', async () => {
    installFakeBridge(() => Promise.reject('database is locked'));
    const query = { sessionId: null, category: 'all', search: '', limit: 100 };
    await expect(getGameplaySnapshot(query)).rejects.toBe('database is locked');
    await expect(getGameplayDrilldown('sessions', 7, 100, '12')).rejects.toBe('database is locked');
    await expect(setGameLogPath('/nowhere')).rejects.toBe('database is locked');
    await expect(rescanGameLogs()).rejects.toBe('database is locked');
    await expect(autoDetectGameLog()).rejects.toBe('database is locked');
  });
});

describe('gameplay client in the browser preview', () => {
  it('answers from the sample history and does nothing for the tracker actions', async () => {
    expect((await getGameplayStatus()).logPath).toBe(previewLogPath);
    expect((await getGameplaySnapshot({ sessionId: null, category: 'all', search: '', limit: 100 })).events).toHaveLength(14);
    expect(await autoDetectGameLog()).toBe('C:\\Program Files\\Roberts Space Industries\\StarCitizen\\LIVE\\Game.log');
    await expect(setGameLogPath('/x')).resolves.toBeUndefined();
    await expect(rescanGameLogs()).resolves.toBeUndefined();
    await expect(getGameplayDrilldown('Purchases', null, 100)).rejects.toBe('Unknown gameplay detail metric.');
  });
});
