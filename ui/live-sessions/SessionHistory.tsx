import type { GameSession } from './gameplayRecords';
import { formatCount, formatDuration, formatShortDate } from './gameplayFormat';

interface SessionHistoryProps {
  sessions: GameSession[];
  // The scope's session id.
  activeSessionId: number | null;
  // The shown status's live session.
  liveSessionId: number | null;
  onSelect: (session: GameSession) => void;
}

function badge(session: GameSession, liveSessionId: number | null): { text: string; modifier: string } {
  if (!session.endedAt) {
    return session.id === liveSessionId ? { text: 'Live', modifier: 'live' } : { text: 'Open', modifier: 'open' };
  }
  return { text: formatDuration(session.startedAt, session.endedAt) ?? formatShortDate(session.endedAt), modifier: 'ended' };
}

export function SessionHistory({ sessions, activeSessionId, liveSessionId, onSelect }: SessionHistoryProps) {
  return (
    <aside className="session-history" aria-labelledby="session-history-heading">
      <div className="session-history__heading">
        <div>
          <p className="eyebrow">Archive</p>
          <h3 id="session-history-heading">Session History</h3>
        </div>
        <span className="session-history__count">{sessions.length}</span>
      </div>
      <div className="session-history__list">
        {sessions.map((session) => {
          const active = session.id === activeSessionId;
          const { text, modifier } = badge(session, liveSessionId);
          return (
            <button
              key={session.id}
              type="button"
              className={active ? 'session-history__item active' : 'session-history__item'}
              aria-pressed={active}
              onClick={() => onSelect(session)}
            >
              <span className="session-history__line">
                <strong>{formatShortDate(session.startedAt)}</strong>
                <span className={`session-badge session-badge--${modifier}`}>{text}</span>
              </span>
              <span className="session-history__line session-history__line--minor">
                <span>{session.build ? `${session.channel} · ${session.build}` : session.channel}</span>
                <span>{formatCount(session.eventCount)} events</span>
              </span>
            </button>
          );
        })}
      </div>
    </aside>
  );
}
