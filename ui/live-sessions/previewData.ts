// The browser preview's gameplay history: a small sample, built once when the
// page script loads (every time in it is relative to that moment), filtered
// and grouped in the page by the back end's metric rules.
import type {
  DetailGroup,
  GameEvent,
  GameplayDrilldown,
  GameplayMetric,
  GameplaySnapshot,
  GameplayStatus,
  GameplaySummary,
  GameSession,
  SnapshotQuery,
} from './gameplayRecords';

export const previewLogPath = 'C:\\Program Files\\Roberts Space Industries\\StarCitizen\\LIVE\\Game.log';

const minuteMs = 60_000;

// RFC 3339 in UTC with the back end's "+00:00" offset.
function timeText(ms: number): string {
  return new Date(ms).toISOString().replace('Z', '+00:00');
}

interface SampleExtra {
  amount?: number;
  quantity?: number;
  item?: string;
  location?: string;
}

type SampleRow = [id: number, sessionId: number, category: string, eventType: string, title: string, summary: string, extra: SampleExtra];

// Newest id first.
const sampleRows: readonly SampleRow[] = [
  [14, 2, 'Commerce', 'commodity_sale', 'Commodity sale', 'Sold 144 SCU of cargo at the Area18 trade terminal.', { amount: 7_114_000, quantity: 144, item: 'Processed commodity', location: 'Area18' }],
  [13, 1, 'Combat', 'ActorDeath', 'Combat event recorded', 'A combatant was destroyed near Stanton.', { location: 'Stanton' }],
  [12, 3, 'Missions', 'mission_reward', 'Awarded 243,500 aUEC', 'The contract reward was paid into the wallet.', { amount: 243_500 }],
  [11, 3, 'Missions', 'mission_completed', 'Mission completed', 'The hauling contract was marked complete.', {}],
  [10, 3, 'Cargo', 'FillUnstowRequest', 'Freight elevator transfer', 'One crate was sent up the freight elevator.', { quantity: 1, location: 'Distribution Center' }],
  [9, 3, 'Commerce', 'commodity_purchase', 'Commodity purchase', 'Bought 144 SCU of cargo at Shubin Interstellar.', { amount: 5_335_200, quantity: 144, item: 'Processed commodity', location: 'Shubin Interstellar' }],
  [8, 3, 'Vehicles', 'SetVehicleSpawnedInformations', 'Vehicle delivered to hangar', 'The ship was brought up in the personal hangar.', { location: 'Personal Hangar' }],
  [7, 3, 'Location', 'location_inventory', 'Location inventory accessed', 'The local inventory was opened at the station.', { location: 'Station inventory' }],
  [6, 3, 'Commerce', 'item_purchase', 'Purchased ship component', 'A ball turret was bought at CenterMass.', { amount: 115_330, quantity: 1, item: 'Ball Turret', location: 'CenterMass' }],
  [5, 3, 'Missions', 'objective_completed', 'Objective completed', 'A contract objective was ticked off.', {}],
  [4, 3, 'Vehicles', 'CSCItemQuantumDrive::PrepForQT', 'Quantum drive prepared', 'The quantum drive spooled up for a jump.', {}],
  [3, 3, 'Connection', 'LoginCompleted', 'Connected to game services', 'The client signed in to the game services.', {}],
  [2, 3, 'Diagnostics', 'ActorStall', 'Actor stall detected', 'The client reported a short actor stall.', {}],
  [1, 3, 'Other', 'FutureGameplayEvent', 'Future Gameplay Event', 'A log line of a kind not classified yet.', {}],
];

export function buildPreviewData(loadTime: number) {
  const events: GameEvent[] = sampleRows.map(([id, sessionId, category, eventType, title, summary, extra]) => ({
    id,
    sessionId,
    occurredAt: timeText(loadTime - (12 - id) * 4 * minuteMs),
    severity: 'Notice',
    category,
    eventType,
    title,
    summary,
    details: { source: 'Game.log', ...extra },
    rawSanitized: `<2026-08-31T22:01:41.000Z> [Notice] <${eventType}> source[Game.log] sessionId[[redacted]]`,
    amount: extra.amount ?? null,
    quantity: extra.quantity ?? null,
    location: extra.location ?? null,
    item: extra.item ?? null,
    missionId: category === 'Missions' ? `mission-${id}` : null,
    objectiveId: eventType.includes('objective') ? `objective-${id}` : null,
  }));

  const status: GameplayStatus = {
    available: true,
    monitoring: true,
    indexing: true,
    logPath: previewLogPath,
    channel: 'LIVE',
    currentSessionId: 3,
    indexedSessions: 18,
    queuedBackups: 126,
    lastEventAt: timeText(loadTime),
    lastError: null,
  };

  const archived = 'Game Build(12519617).log';
  const session = (id: number, startedAgo: number, endedAgo: number | null, eventCount: number): GameSession => ({
    id,
    channel: 'LIVE',
    build: '12519617',
    startedAt: timeText(loadTime - startedAgo * minuteMs),
    endedAt: endedAgo === null ? null : timeText(loadTime - endedAgo * minuteMs),
    eventCount,
    sourceName: endedAgo === null ? 'Game.log' : archived,
    imported: endedAgo !== null,
  });

  const snapshot: GameplaySnapshot = {
    fetchedAt: timeText(loadTime),
    status,
    summary: {
      totalSessions: 18,
      totalEvents: 18_742,
      gameplayEvents: 2_634,
      creditsEarned: 1_217_500,
      creditsSpent: 6_891_840,
      missionsCompleted: 7,
      purchases: 19,
      cargoActions: 84,
      locationsVisited: 11,
      disconnects: 2,
    },
    categoryCounts: [
      ['Other', 12_240],
      ['Vehicles', 2_411],
      ['Missions', 1_452],
      ['Cargo', 1_090],
      ['Connection', 731],
      ['Diagnostics', 518],
      ['Commerce', 186],
      ['Location', 91],
      ['Social', 17],
      ['Combat', 6],
    ].map(([category, count]) => ({ category: category as string, count: count as number })),
    sessions: [session(3, 42, null, 403), session(2, 1_200, 1_080, 4_937), session(1, 2_640, 2_460, 40_602)],
    events,
    totalMatchingEvents: events.length,
  };
  return { status, snapshot };
}

const sample = buildPreviewData(Date.now());

const earningTypes = ['mission_reward', 'item_sale', 'commodity_sale'];
const purchaseTypes = ['item_purchase', 'commodity_purchase'];
const isGameplay = (e: GameEvent) => e.category !== 'Other' && e.category !== 'Diagnostics';
const sumAmounts = (events: readonly GameEvent[]) => events.reduce((sum, e) => sum + (e.amount ?? 0), 0);

interface PreviewMetric {
  title: string;
  description: string;
  counts: (e: GameEvent) => boolean;
  groupKey: (e: GameEvent) => string;
}

const purchasesRule = {
  counts: (e: GameEvent) => purchaseTypes.includes(e.eventType),
  groupKey: (e: GameEvent) => e.item ?? e.eventType,
};

// The back end's catalogue; "sessions" lists sessions instead of events.
const sessionsTitle = 'Captured sessions';
const sessionsDescription = 'Every indexed play session, including channel, build, start time, duration, and captured event count.';
const eventMetrics: Readonly<Record<Exclude<GameplayMetric, 'sessions'>, PreviewMetric>> = {
  gameplayEvents: {
    title: 'Gameplay events',
    description: 'All classified activity except diagnostic and unclassified records, grouped by category.',
    counts: isGameplay,
    groupKey: (e) => e.category,
  },
  creditsEarned: {
    title: 'Credits earned',
    description: 'Mission rewards and recorded item or commodity sales, with individual values and references when available.',
    counts: (e) => earningTypes.includes(e.eventType),
    groupKey: (e) => e.missionId ?? e.item ?? e.title,
  },
  creditsSpent: {
    title: 'Credits spent',
    description: 'Recorded item and commodity purchases, grouped by item with the latest known shop or location.',
    ...purchasesRule,
  },
  missionsCompleted: {
    title: 'Completed missions',
    description: 'Mission completion records grouped by mission identifier or the best available log title.',
    counts: (e) => e.eventType === 'mission_completed',
    groupKey: (e) => e.missionId ?? e.title,
  },
  purchases: {
    title: 'Purchases',
    description: 'Every recorded item and commodity purchase, including quantity, price, item, and location when logged.',
    ...purchasesRule,
  },
  cargoActions: {
    title: 'Cargo actions',
    description: 'Cargo, freight elevator, warehouse, and inventory activity grouped by the original event type.',
    counts: (e) => e.category === 'Cargo',
    groupKey: (e) => e.eventType,
  },
  locationsVisited: {
    title: 'Known locations',
    description: 'Every named location found in captured events, with activity count, categories, and most recent occurrence.',
    counts: (e) => Boolean(e.location),
    groupKey: (e) => e.location || 'Unknown',
  },
};

function scopeEvents(events: readonly GameEvent[], sessionId: number | null): GameEvent[] {
  return sessionId === null ? [...events] : events.filter((e) => e.sessionId === sessionId);
}

function newestFirst(events: readonly GameEvent[]): GameEvent[] {
  return [...events].sort((a, b) => (a.occurredAt < b.occurredAt ? 1 : a.occurredAt > b.occurredAt ? -1 : b.id - a.id));
}

function timeOrZero(text: string | null): number {
  const time = text ? Date.parse(text) : Number.NaN;
  return Number.isNaN(time) ? 0 : time;
}

function summaryOf(events: readonly GameEvent[]): GameplaySummary {
  const ofTypes = (types: string[]) => events.filter((e) => types.includes(e.eventType));
  return {
    totalSessions: 1,
    totalEvents: events.length,
    gameplayEvents: events.filter(isGameplay).length,
    creditsEarned: sumAmounts(ofTypes(earningTypes)),
    creditsSpent: sumAmounts(ofTypes(purchaseTypes)),
    missionsCompleted: ofTypes(['mission_completed']).length,
    purchases: ofTypes(purchaseTypes).length,
    cargoActions: events.filter((e) => e.category === 'Cargo').length,
    locationsVisited: new Set(events.map((e) => e.location).filter(Boolean)).size,
    disconnects: events.filter((e) => e.eventType.toLowerCase().includes('disconnect')).length,
  };
}

// The sample snapshot for the view's query as given.
export function previewSnapshot(query: SnapshotQuery, data = sample): GameplaySnapshot {
  const searchKey = query.search.trim().toLowerCase();
  const all = data.snapshot.events;
  const matching = scopeEvents(all, query.sessionId).filter((e) => {
    if (query.category !== 'all' && e.category !== query.category) return false;
    if (!searchKey) return true;
    const text = [e.title, e.summary, e.eventType, e.item ?? '', e.location ?? ''].join(' ').toLowerCase();
    return text.includes(searchKey);
  });
  return {
    ...data.snapshot,
    fetchedAt: timeText(Date.now()),
    summary: query.sessionId === null ? data.snapshot.summary : summaryOf(scopeEvents(all, query.sessionId)),
    events: matching.slice(0, query.limit),
    totalMatchingEvents: matching.length,
  };
}

// Newest first by lastSeen, else context, read as a time; ties by label.
function sortGroups(groups: DetailGroup[]): DetailGroup[] {
  return groups.sort(
    (a, b) => timeOrZero(b.lastSeen ?? b.context) - timeOrZero(a.lastSeen ?? a.context) || a.label.localeCompare(b.label),
  );
}

function sessionGroups(sessions: readonly GameSession[], sessionId: number | null): DetailGroup[] {
  return sortGroups(
    sessions
      .filter((s) => sessionId === null || s.id === sessionId)
      .map((s) => ({
        key: String(s.id),
        label: s.build ? `${s.channel} · ${s.build}` : s.channel,
        context: s.startedAt,
        count: s.eventCount,
        amount: 0,
        lastSeen: s.endedAt,
      })),
  );
}

function eventGroups(metric: string, rule: PreviewMetric, counted: readonly GameEvent[]): DetailGroup[] {
  const byKey = new Map<string, GameEvent[]>();
  for (const e of counted) {
    const key = rule.groupKey(e);
    byKey.set(key, [...(byKey.get(key) ?? []), e]);
  }
  return sortGroups(
    [...byKey].map(([key, members]) => {
      const newest = newestFirst(members);
      return {
        key,
        label: key,
        // the latest known location: that of the newest event that has one
        context: metric === 'locationsVisited' ? members[0].category : (newest.find((e) => e.location)?.location ?? null),
        count: members.length,
        amount: sumAmounts(members),
        lastSeen: newest[0].occurredAt,
      };
    }),
  );
}

const openedDescription = 'Matching captured events for the selected activity, newest first.';

// The sample drill-down; only the eight catalogue metrics exist, any other
// fails as the back end does, with a plain text.
export function previewDrilldown(
  metric: string,
  sessionId: number | null,
  limit: number,
  groupKey: string | null = null,
  data = sample,
): GameplayDrilldown {
  const all = data.snapshot.events;
  if (metric === 'sessions') {
    if (groupKey !== null) {
      const id = groupKey.trim() === '' ? Number.NaN : Number(groupKey);
      const events = newestFirst(all.filter((e) => e.sessionId === id));
      return {
        metric,
        title: 'Session activity',
        description: 'Every captured event from the selected session, newest first.',
        totalRecords: events.length,
        totalAmount: sumAmounts(events),
        groups: [],
        events: events.slice(0, limit),
      };
    }
    const groups = sessionGroups(data.snapshot.sessions, sessionId);
    return { metric, title: sessionsTitle, description: sessionsDescription, totalRecords: groups.length, totalAmount: 0, groups, events: [] };
  }
  if (!Object.hasOwn(eventMetrics, metric)) throw 'Unknown gameplay detail metric.';
  const rule = eventMetrics[metric as keyof typeof eventMetrics];
  const counted = scopeEvents(all, sessionId).filter(rule.counts);
  if (groupKey !== null) {
    const events = newestFirst(counted.filter((e) => rule.groupKey(e) === groupKey));
    return {
      metric,
      title: groupKey,
      description: openedDescription,
      totalRecords: events.length,
      totalAmount: sumAmounts(events),
      groups: [],
      events: events.slice(0, limit),
    };
  }
  return {
    metric,
    title: rule.title,
    description: rule.description,
    totalRecords: counted.length,
    totalAmount: sumAmounts(counted),
    groups: eventGroups(metric, rule, counted),
    events: newestFirst(counted).slice(0, limit),
  };
}

export function previewStatus(data = sample): GameplayStatus {
  return data.status;
}
