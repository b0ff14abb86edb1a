import { useEffect, useId, useMemo, useState } from 'react';
import { ChevronDown, ExternalLink, RefreshCw } from 'lucide-react';
import { failureText } from '../frame/failures';
import { usePersistedState } from '../frame/persistedState';
import { openInBrowser } from '../frame/remote';
import { serviceRoot } from '../frame/services';
import { GuideBody } from './GuideBody';
import {
  fetchGuides,
  guideTopics,
  newPlayersCategory,
  readGuidesCache,
  writeGuidesCache,
  type Guide,
  type GuidesCache,
} from './guidesClient';

export const guidesTimeout = 'RSI guides did not answer within 30 seconds.';
export const guideLinkFailure = 'Could not open this link. Use Open original guide to access its linked resources.';
const loadLimitMs = 30_000;

// The user's locale's date and time; never throws.
function localeDateTime(time: number): string {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString();
}

function updatedText(updated: string): string {
  const time = updated ? Date.parse(updated) : Number.NaN;
  return Number.isNaN(time) ? 'Update date unavailable' : `Updated ${new Date(time).toLocaleDateString()}`;
}

interface GuideRowProps {
  guide: Guide;
  expanded: boolean;
  onToggle: (id: number) => void;
  open: (address: string) => void;
}

function GuideRow({ guide, expanded, onToggle, open }: GuideRowProps) {
  const blockId = `guide-${guide.id}`;
  return (
    <div className="guide-row">
      <button
        type="button"
        className="guide-summary"
        aria-expanded={expanded}
        aria-controls={blockId}
        onClick={() => onToggle(guide.id)}
      >
        <span>
          <strong>{guide.title}</strong>
          <span className="guide-summary__date">{updatedText(guide.updated)}</span>
        </span>
        <ChevronDown size={18} className={expanded ? 'guide-chevron guide-chevron--open' : 'guide-chevron'} aria-hidden />
      </button>
      <div id={blockId} className="guide-article" hidden={!expanded}>
        {expanded && (
          <>
            <button type="button" className="settings-command" onClick={() => open(guide.url)}>
              Open original guide <ExternalLink size={15} aria-hidden />
            </button>
            <GuideBody body={guide.body} url={guide.url} open={open} />
          </>
        )}
      </div>
    </div>
  );
}

// The help centre's guides for new players by topic, searchable by title, each
// opened in place. The view loads its own list when it opens.
export function StarterGuidesView() {
  const [cache, setCache] = useState<GuidesCache | null>(readGuidesCache);
  const [query, setQuery] = usePersistedState('guides.query', '');
  const [group, setGroup] = usePersistedState('guides.group', '');
  const [expanded, setExpanded] = usePersistedState('guides.expanded', [] as number[]);
  const [reloads, setReloads] = useState(0);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [linkError, setLinkError] = useState<string | null>(null);
  const fieldId = useId();

  useEffect(() => {
    const controller = new AbortController();
    let current = true;
    setLoading(true);
    setLoadError(null);
    const timer = setTimeout(() => controller.abort(new Error(guidesTimeout)), loadLimitMs);
    fetchGuides(controller.signal).then(
      (guides) => {
        if (!current) return;
        const fresh = { guides, fetched: Date.now() };
        setCache(fresh);
        writeGuidesCache(fresh);
      },
      (failure: unknown) => {
        if (current) setLoadError(failureText(failure, 'Could not load RSI guides.'));
      },
    ).finally(() => {
      clearTimeout(timer);
      if (current) setLoading(false);
    });
    return () => {
      current = false;
      clearTimeout(timer);
      controller.abort();
    };
  }, [reloads]);

  const open = (address: string) => {
    openInBrowser(address).catch(() => setLinkError(guideLinkFailure));
  };
  const toggle = (id: number) =>
    setExpanded((ids) => (ids.includes(id) ? ids.filter((open) => open !== id) : [...ids, id]));

  const search = query.trim().toLowerCase();
  const shown = useMemo(
    () =>
      (cache?.guides ?? []).filter(
        (guide) => (!group || guide.group === group) && guide.title.toLowerCase().includes(search),
      ),
    [cache, group, search],
  );
  const alert = loadError ?? linkError;

  return (
    <section className="guides-browser">
      <div className="toolbar">
        <div>
          <h2>Starter Guides</h2>
          <p>{`Official RSI Knowledge Base${cache ? ` · Checked ${localeDateTime(cache.fetched)}` : ''}`}</p>
        </div>
        <button type="button" className="refresh-button" disabled={loading} onClick={() => setReloads((n) => n + 1)}>
          <RefreshCw size={17} className={loading ? 'spin' : undefined} aria-hidden /> Refresh
        </button>
      </div>

      <div className="guide-filters">
        <label htmlFor={`${fieldId}-search`}>
          Search guides
          <input
            id={`${fieldId}-search`}
            value={query}
            placeholder="Guide title"
            onChange={(event) => setQuery(event.target.value)}
          />
        </label>
        <label htmlFor={`${fieldId}-topic`}>
          Topic
          <select id={`${fieldId}-topic`} value={group} onChange={(event) => setGroup(event.target.value)}>
            <option value="">All topics</option>
            {guideTopics.map((topic) => (
              <option key={topic} value={topic}>
                {topic}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="settings-command" onClick={() => open(serviceRoot('helpCentre') + newPlayersCategory)}>
          RSI New Players hub <ExternalLink size={15} aria-hidden />
        </button>
      </div>

      <p className="player-market-note">
        {`${shown.length} guides · Guide dates are supplied by RSI. Game mechanics may change between patches.`}
      </p>
      {loading && <p className="guide-status">Loading official guides...</p>}
      {alert && (
        <p className="notice notice--error" role="alert">
          {loadError && cache ? `${loadError} Showing cached guides; media requires internet access.` : alert}
        </p>
      )}
      {!loading && shown.length === 0 && <p className="guide-status">No matching guides.</p>}

      {guideTopics.map((topic) => {
        const guides = shown.filter((guide) => guide.group === topic);
        if (guides.length === 0) return null;
        return (
          <section key={topic} className="category-group guide-group">
            <h3>{topic}</h3>
            {guides.map((guide) => (
              <GuideRow key={guide.id} guide={guide} expanded={expanded.includes(guide.id)} onToggle={toggle} open={open} />
            ))}
          </section>
        );
      })}
    </section>
  );
}
