import { describe, expect, it } from 'vitest';
import type { GameplayDrilldown, GameplaySnapshot } from './gameplayRecords';
import { buildPreviewData, previewDrilldown, previewSnapshot } from './previewData';

const loadTime = Date.parse('2026-08-31T22:00:00Z');
const data = buildPreviewData(loadTime);
const ids = (events: { id: number }[]) => events.map((e) => e.id);
const snap = (sessionId: number | null, category: string, search: string, limit = 100) =>
  previewSnapshot({ sessionId, category, search, limit }, data);
const drill = (metric: string, sessionId: number | null, groupKey: string | null = null, limit = 100) =>
  previewDrilldown(metric, sessionId, limit, groupKey, data);

describe('browser preview gameplay data', () => {
  it.each<[string, () => void]>([
    [
      'scope session 3, Commerce, empty search',
      () => {
        const s = snap(3, 'Commerce', '');
        expect(ids(s.events)).toEqual([9, 6]);
        expect(s.totalMatchingEvents).toBe(2);
        expect(s.summary).toEqual({
          totalSessions: 1,
          totalEvents: 12,
          gameplayEvents: 10,
          creditsEarned: 243_500,
          creditsSpent: 5_335_200 + 115_330,
          missionsCompleted: 1,
          purchases: 2,
          cargoActions: 1,
          locationsVisited: 5,
          disconnects: 0,
        });
      },
    ],
    [
      'no scope, a search of blanks: every event up to the limit and the sample summary',
      () => {
        const s = snap(null, 'all', '   ');
        expect(ids(s.events)).toEqual([14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
        expect(s.summary).toEqual(data.snapshot.summary);
        expect(ids(snap(null, 'all', ' ', 5).events)).toEqual([14, 13, 12, 11, 10]);
        expect(snap(null, 'all', ' ', 5).totalMatchingEvents).toBe(14);
      },
    ],
    [
      'no scope, a search in any case: events 14 and 9',
      () => {
        expect(ids(snap(null, 'all', ' PROCESSED ').events)).toEqual([14, 9]);
        expect(ids(snap(null, 'all', 'processed').events)).toEqual([14, 9]);
      },
    ],
    [
      'credits earned without scope: the sale before the mission reward',
      () => {
        const d = drill('creditsEarned', null);
        expect(d.groups.map((g) => [g.key, g.amount])).toEqual([
          ['Processed commodity', 7_114_000],
          ['mission-12', 243_500],
        ]);
        expect(d.totalAmount).toBe(7_114_000 + 243_500);
        expect(ids(d.events)).toEqual([14, 12]);
      },
    ],
    [
      'sessions without scope: 3, 2, 1; opening session 2 gives event 14',
      () => {
        expect(drill('sessions', null).groups.map((g) => g.key)).toEqual(['3', '2', '1']);
        const opened = drill('sessions', 3, '2');
        expect(ids(opened.events)).toEqual([14]);
        expect(opened.title).toBe('Session activity');
        expect(ids(drill('sessions', null, 'two').events)).toEqual([]);
      },
    ],
    [
      'known locations of session 1: one group Stanton with the context Combat',
      () => {
        expect(drill('locationsVisited', 1).groups).toEqual([
          { key: 'Stanton', label: 'Stanton', context: 'Combat', count: 1, amount: 0, lastSeen: data.snapshot.events[1].occurredAt },
        ]);
      },
    ],
  ])('%s', (_, check) => check());

  it('answers every query shape the view asks with records of the back end\'s shape', () => {
    const snapshotKeys = ['fetchedAt', 'status', 'summary', 'categoryCounts', 'sessions', 'events', 'totalMatchingEvents'];
    const drilldownKeys = ['metric', 'title', 'description', 'totalRecords', 'totalAmount', 'groups', 'events'];
    const eventKeys = Object.keys(data.snapshot.events[0]);
    const answers: (GameplaySnapshot | GameplayDrilldown)[] = [];
    for (const sessionId of [null, 1, 2, 3, 99]) {
      for (const category of ['all', 'Commerce', 'Social']) answers.push(snap(sessionId, category, 'a', 500));
      for (const metric of ['sessions', 'gameplayEvents', 'creditsEarned', 'creditsSpent', 'missionsCompleted', 'purchases', 'cargoActions', 'locationsVisited']) {
        const groups = drill(metric, sessionId);
        answers.push(groups, ...groups.groups.map((g) => drill(metric, sessionId, g.key)));
      }
    }
    for (const answer of answers) {
      expect(Object.keys(answer)).toEqual('fetchedAt' in answer ? snapshotKeys : drilldownKeys);
      for (const event of answer.events) expect(Object.keys(event)).toEqual(eventKeys);
    }
    // an opened group lists exactly its group's records
    const purchases = drill('purchases', null);
    for (const group of purchases.groups) expect(drill('purchases', null, group.key).totalRecords).toBe(group.count);
    expect(() => drill('Purchases', null)).toThrow();
  });

  it('builds every time from the load time', () => {
    const byId = new Map(data.snapshot.events.map((e) => [e.id, Date.parse(e.occurredAt)]));
    expect(byId.get(12)).toBe(loadTime);
    expect(byId.get(14)).toBe(loadTime + 8 * 60_000);
    expect(byId.get(1)).toBe(loadTime - 44 * 60_000);
    const [live, second, first] = data.snapshot.sessions;
    expect([live.endedAt, live.imported, second.imported, first.sourceName]).toEqual([null, false, true, 'Game Build(12519617).log']);
    expect(Date.parse(second.endedAt ?? '') - Date.parse(second.startedAt)).toBe(120 * 60_000);
    expect(data.snapshot.events.find((e) => e.id === 5)).toMatchObject({ missionId: 'mission-5', objectiveId: 'objective-5' });
  });
});
