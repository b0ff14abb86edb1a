import { useState, type FormEvent } from 'react';
import { Database, FolderCog, FolderSearch, RefreshCw, TriangleAlert } from 'lucide-react';
import type { GameplayStatus } from './gameplayRecords';
import { formatCount } from './gameplayFormat';

interface TrackerBannerProps {
  status: GameplayStatus | null;
  pathEditorOpen: boolean;
  onTogglePathEditor: () => void;
  pathInput: string;
  onPathInput: (path: string) => void;
  actionPending: boolean;
  onAutoDetect: () => void;
  onSavePath: () => void;
  onReindex: () => void;
  error: string | null;
}

// The log tracker's state and its three actions.
export function TrackerBanner(props: TrackerBannerProps) {
  const { status, pathEditorOpen, pathInput, actionPending, error } = props;
  const online = status?.available ?? false;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!actionPending) props.onSavePath();
  };
  return (
    <section className={`tracker-banner ${online ? 'tracker-banner--online' : 'tracker-banner--offline'}`}>
      <div className="tracker-banner__state">
        <SignalDot lastEventAt={status?.lastEventAt ?? null} />
        <div>
          <strong>{status?.monitoring ? 'Game log monitoring active' : 'Game log not connected'}</strong>
          <span className="tracker-banner__path">{status?.logPath || 'Keldra could not locate Game.log.'}</span>
        </div>
      </div>
      <div className="tracker-banner__stats">
        {status?.indexing && (
          <span>
            <RefreshCw className="spin" size={15} aria-hidden />
            Indexing {formatCount(status.queuedBackups)} older logs
          </span>
        )}
        <span>
          <Database size={15} aria-hidden />
          {formatCount(status?.indexedSessions ?? 0)} sessions indexed
        </span>
      </div>
      <div className="tracker-banner__actions">
        <button
          type="button"
          className={pathEditorOpen ? 'icon-button active' : 'icon-button'}
          title="Log location"
          aria-label="Configure game log location"
          aria-expanded={pathEditorOpen}
          onClick={props.onTogglePathEditor}
        >
          <FolderCog size={18} aria-hidden />
        </button>
        <button type="button" className="refresh-button" disabled={actionPending} onClick={props.onReindex}>
          <RefreshCw className={actionPending ? 'spin' : undefined} size={16} aria-hidden />
          Re-index
        </button>
      </div>
      {pathEditorOpen && (
        <form className="tracker-path-editor" onSubmit={submit}>
          <label>
            <span>Game.log or channel folder</span>
            <input type="text" value={pathInput} spellCheck={false} onChange={(event) => props.onPathInput(event.target.value)} />
          </label>
          <button type="button" className="secondary-button" disabled={actionPending} onClick={props.onAutoDetect}>
            <FolderSearch size={16} aria-hidden />
            Auto-detect
          </button>
          <button type="submit" className="tracker-path-editor__save" disabled={actionPending}>
            Save path
          </button>
        </form>
      )}
      {error && (
        <p className="tracker-banner__error" role="alert">
          <TriangleAlert size={16} aria-hidden />
          {error}
        </p>
      )}
    </section>
  );
}

// The dot pulses once each time the tracker reports a newer event than the one
// it showed; the first status it sees and a view at rest leave it still.
function SignalDot({ lastEventAt }: { lastEventAt: string | null }) {
  const [shown, setShown] = useState({ lastEventAt, pulses: 0 });
  if (lastEventAt && lastEventAt !== shown.lastEventAt) {
    setShown({ lastEventAt, pulses: shown.lastEventAt ? shown.pulses + 1 : shown.pulses });
  }
  // a new key per pulse starts the animation again on a fresh element
  return (
    <span
      key={shown.pulses}
      className={shown.pulses > 0 ? 'tracker-banner__signal tracker-banner__signal--pulse' : 'tracker-banner__signal'}
      aria-hidden
    />
  );
}
