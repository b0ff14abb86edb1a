import { useEffect, useState, type ReactNode } from 'react';
import { Database, History, Radio, RefreshCw, Search } from 'lucide-react';
import { useResetOnChange, usePersistedState } from '../frame/persistedState';
import { failureText } from '../frame/failures';
import { autoDetectGameLog, rescanGameLogs, setGameLogPath } from './gameplayClient';
import type { GameplayStatus, GameSession } from './gameplayRecords';
import { GameplayDrilldownPanel } from './GameplayDrilldownPanel';
import { GameplayEventCard } from './GameplayEventCard';
import { formatCount, sessionLabel } from './gameplayFormat';
import { GameplaySummaryTiles } from './GameplaySummaryTiles';
import { RecordsButton } from './RecordsButton';
import { SessionHistory } from './SessionHistory';
import { TrackerBanner } from './TrackerBanner';
import { useGameplayDrilldown } from './useGameplayDrilldown';
import { useGameplaySnapshot } from './useGameplaySnapshot';

export const firstEventLimit = 100;
export const maxEventLimit = 500;
export const actionSettleMs = 350;
export const actionFailedText = 'The log tracker could not complete that action.';
export const nothingDetectedText = 'No LIVE, PTU, or EPTU Game.log was found automatically.';

type ScopeMode = 'live' | 'all' | 'session';

const scopeNotes: Readonly<Record<ScopeMode, string>> = {
  live: 'Following the current Game.log',
  all: 'Combined lifetime totals',
  session: 'Viewing one archived session',
};

function scopeMode(stored: string): ScopeMode {
  return stored === 'all' || stored === 'session' ? stored : 'live';
}

// 100 to 500 in steps of 100, whatever was stored.
function eventLimit(stored: number): number {
  const steps = Number.isFinite(stored) ? Math.round(stored / 100) : 1;
  return Math.min(maxEventLimit, Math.max(firstEventLimit, steps * 100));
}

const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export interface LiveSessionsViewProps {
  overview: GameplayStatus | null;
}

export function LiveSessionsView({ overview }: LiveSessionsViewProps) {
  const [storedMode, setMode] = usePersistedState('gameplay.mode', 'live');
  const [chosenSession, setChosenSession] = usePersistedState('gameplay.session', null);
  const [category, setCategory] = usePersistedState('gameplay.category', 'all');
  const [search, setSearch] = usePersistedState('gameplay.search', '');
  const [storedLimit, setLimit] = usePersistedState('gameplay.limit', firstEventLimit);
  const mode = scopeMode(storedMode);
  const limit = eventLimit(storedLimit);

  const [pathEditorOpen, setPathEditorOpen] = useState(false);
  const [pathInput, setPathInput] = useState(overview?.logPath ?? '');
  const [actionError, setActionError] = useState<string | null>(null);
  const [actionPending, setActionPending] = useState(false);

  const scopeSessionId = mode === 'live' ? (overview?.currentSessionId ?? null) : mode === 'session' ? chosenSession : null;

  useResetOnChange(() => setLimit(firstEventLimit), [category, scopeSessionId, search]);
  const { snapshot, isLoading, error, refresh } = useGameplaySnapshot({ sessionId: scopeSessionId, category, search, limit });
  const drilldown = useGameplayDrilldown(scopeSessionId);

  const logPath = overview?.logPath;
  useEffect(() => {
    if (logPath) setPathInput(logPath);
  }, [logPath]);

  const shownStatus = snapshot?.status ?? overview;
  const sessions = snapshot?.sessions ?? [];
  const scopeSession = scopeSessionId === null ? undefined : sessions.find((s) => s.id === scopeSessionId);
  const events = snapshot?.events ?? [];
  const totalMatching = snapshot?.totalMatchingEvents ?? 0;
  const categoryCounts = snapshot?.categoryCounts ?? [];

  const runTrackerAction = async (action: () => Promise<void>) => {
    if (actionPending) return;
    setActionPending(true);
    setActionError(null);
    try {
      await action();
      await delay(actionSettleMs);
      void refresh();
    } catch (failure) {
      setActionError(failureText(failure, actionFailedText));
    } finally {
      setActionPending(false);
    }
  };

  const autoDetect = () =>
    runTrackerAction(async () => {
      const found = await autoDetectGameLog();
      if (found === null) throw new Error(nothingDetectedText);
      setPathInput(found);
    });

  const chooseSession = (session: GameSession) => {
    setChosenSession(session.id);
    setMode('session');
    setCategory('all');
    setSearch('');
    drilldown.close();
  };

  const streamHeading = mode === 'all' ? 'All captured events' : scopeSession ? sessionLabel(scopeSession) : 'Current session';
  const categoryListed = category === 'all' || categoryCounts.some((c) => c.category === category);

  return (
    <section className="gameplay-section">
      <div className="section-heading">
        <div>
          <p className="eyebrow">Local Gameplay History</p>
          <h2>Live Sessions</h2>
        </div>
        <p className="section-heading__note">{formatCount(shownStatus?.indexedSessions ?? 0)} captured sessions</p>
      </div>

      <TrackerBanner
        status={shownStatus}
        pathEditorOpen={pathEditorOpen}
        onTogglePathEditor={() => setPathEditorOpen((open) => !open)}
        pathInput={pathInput}
        onPathInput={setPathInput}
        actionPending={actionPending}
        onAutoDetect={() => void autoDetect()}
        onSavePath={() => void runTrackerAction(() => setGameLogPath(pathInput))}
        onReindex={() => void runTrackerAction(rescanGameLogs)}
        error={actionError ?? error}
      />

      <div className="gameplay-viewbar">
        <div className="gameplay-scope-tabs" role="tablist" aria-label="Session scope">
          <ScopeTab selected={mode === 'live'} onClick={() => setMode('live')} icon={<Radio size={16} aria-hidden />} label="Live session" />
          <ScopeTab selected={mode === 'all'} onClick={() => setMode('all')} icon={<Database size={16} aria-hidden />} label="All sessions" />
          {mode === 'session' && scopeSession && (
            <ScopeTab selected onClick={() => undefined} icon={<History size={16} aria-hidden />} label={sessionLabel(scopeSession)} />
          )}
        </div>
        <p className="gameplay-viewbar__note">{scopeNotes[mode]}</p>
      </div>

      {snapshot && <GameplaySummaryTiles snapshot={snapshot} activeMetric={drilldown.activeMetric} onSelect={drilldown.selectMetric} />}
      {drilldown.activeMetric && (
        <GameplayDrilldownPanel
          data={drilldown.data}
          loading={drilldown.loading}
          error={drilldown.error}
          limit={drilldown.limit}
          selectedGroup={drilldown.selectedGroup}
          groupData={drilldown.groupData}
          groupLoading={drilldown.groupLoading}
          groupError={drilldown.groupError}
          groupLimit={drilldown.groupLimit}
          onSelectGroup={drilldown.selectGroup}
          onClearGroup={drilldown.clearGroup}
          onLoadMoreGroup={drilldown.loadMoreGroup}
          onLoadMore={drilldown.loadMore}
          onClose={drilldown.close}
        />
      )}

      <div className="gameplay-layout">
        <section className="gameplay-stream">
          <div className="gameplay-stream__heading">
            <div>
              <p className="eyebrow">Event Stream</p>
              <h3>{streamHeading}</h3>
            </div>
            <span className="gameplay-stream__count">{formatCount(totalMatching)} matching</span>
          </div>
          <div className="gameplay-filters" role="group" aria-label="Gameplay event filters">
            <label className="gameplay-search">
              <Search size={16} aria-hidden />
              <input
                type="search"
                value={search}
                placeholder="Search events, items, or locations"
                onChange={(event) => setSearch(event.target.value)}
              />
            </label>
            <label className="gameplay-category">
              <span>Category</span>
              <select value={category} onChange={(event) => setCategory(event.target.value)}>
                <option value="all">All event categories</option>
                {categoryCounts.map((c) => (
                  <option key={c.category} value={c.category}>
                    {`${c.category} (${formatCount(c.count)})`}
                  </option>
                ))}
                {/* a stored category the scope has no events of stays chosen */}
                {!categoryListed && <option value={category}>{category}</option>}
              </select>
            </label>
            <button
              type="button"
              className="icon-button"
              title="Refresh events"
              aria-label="Refresh gameplay events"
              disabled={isLoading}
              onClick={() => void refresh()}
            >
              <RefreshCw className={isLoading ? 'spin' : undefined} size={18} aria-hidden />
            </button>
          </div>
          <div className="gameplay-events">
            {events.map((event) => (
              <GameplayEventCard key={event.id} event={event} />
            ))}
          </div>
          {!isLoading && events.length === 0 && (
            <div className="notice">
              <Search size={18} aria-hidden />
              <div>
                <strong>No matching events</strong>
                <p>The tracker is still capturing data. Adjust the filters or select another session.</p>
              </div>
            </div>
          )}
          {events.length < totalMatching &&
            (limit >= maxEventLimit ? (
              <RecordsButton label="Refine filters to see more" onClick={() => undefined} disabled />
            ) : (
              <RecordsButton label="Load more events" onClick={() => setLimit(Math.min(maxEventLimit, limit + 100))} />
            ))}
        </section>
        <SessionHistory
          sessions={sessions}
          activeSessionId={scopeSessionId}
          liveSessionId={shownStatus?.currentSessionId ?? null}
          onSelect={chooseSession}
        />
      </div>
    </section>
  );
}

interface ScopeTabProps {
  selected: boolean;
  onClick: () => void;
  icon: ReactNode;
  label: string;
}

function ScopeTab({ selected, onClick, icon, label }: ScopeTabProps) {
  return (
    <button type="button" role="tab" aria-selected={selected} className={selected ? 'gameplay-scope-tab active' : 'gameplay-scope-tab'} onClick={onClick}>
      {icon}
      {label}
    </button>
  );
}
