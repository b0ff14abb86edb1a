// The gameplay records as the back end writes them: every key always present,
// absent values as null.

export interface GameplayStatus {
  available: boolean;
  monitoring: boolean;
  indexing: boolean;
  logPath: string | null;
  channel: string | null;
  currentSessionId: number | null;
  indexedSessions: number;
  queuedBackups: number;
  lastEventAt: string | null;
  lastError: string | null;
}

export interface GameplaySummary {
  totalSessions: number;
  totalEvents: number;
  gameplayEvents: number;
  // null when the back end's sum was not finite
  creditsEarned: number | null;
  creditsSpent: number | null;
  missionsCompleted: number;
  purchases: number;
  cargoActions: number;
  locationsVisited: number;
  disconnects: number;
}

export interface CategoryCount {
  category: string;
  count: number;
}

export interface GameSession {
  id: number;
  channel: string;
  build: string | null;
  startedAt: string;
  endedAt: string | null;
  eventCount: number;
  sourceName: string;
  imported: boolean;
}

export interface GameEvent {
  id: number;
  sessionId: number;
  occurredAt: string;
  severity: string;
  category: string;
  eventType: string;
  title: string;
  summary: string;
  // Normally an object of detail fields; any other JSON value counts as none.
  details: unknown;
  rawSanitized: string;
  amount: number | null;
  quantity: number | null;
  location: string | null;
  item: string | null;
  missionId: string | null;
  objectiveId: string | null;
}

export interface GameplaySnapshot {
  fetchedAt: string;
  status: GameplayStatus;
  summary: GameplaySummary;
  categoryCounts: CategoryCount[];
  sessions: GameSession[];
  events: GameEvent[];
  totalMatchingEvents: number;
}

export interface DetailGroup {
  key: string;
  label: string;
  context: string | null;
  count: number;
  amount: number | null;
  lastSeen: string | null;
}

export interface GameplayDrilldown {
  metric: string;
  title: string;
  description: string;
  totalRecords: number;
  totalAmount: number | null;
  groups: DetailGroup[];
  events: GameEvent[];
}

// What the Live Sessions view asks for.
export interface SnapshotQuery {
  sessionId: number | null;
  // a category name, or "all"
  category: string;
  // as typed
  search: string;
  limit: number;
}

// The eight summary tiles' metrics, as the drill-down command takes them.
export const gameplayMetrics = [
  'sessions',
  'gameplayEvents',
  'creditsEarned',
  'creditsSpent',
  'missionsCompleted',
  'purchases',
  'cargoActions',
  'locationsVisited',
] as const;

export type GameplayMetric = (typeof gameplayMetrics)[number];
