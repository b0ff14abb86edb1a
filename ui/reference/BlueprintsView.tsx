import { memo, useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { RefreshCw, Search } from 'lucide-react';
import { failureText } from '../frame/failures';
import { FilterSelect, type FilterOption } from '../frame/FilterControls';
import { formatDateTime } from '../frame/format';
import { occurrenceKeys } from '../frame/outsideData';
import { usePersistedState, useResetOnChange } from '../frame/persistedState';
import { BlueprintDetail } from './BlueprintDetail';
import {
  acquisitionLabels,
  blueprintLine,
  categoryOptions,
  countText,
  matchingBlueprints,
} from './blueprintFilters';
import { downloadBlueprints, fetchGameVersions, loadBlueprintList, type Blueprint, type BlueprintList } from './blueprintsClient';

export const blueprintsPageSize = 50;

const collectionOptions: readonly FilterOption[] = [
  { value: 'all', label: 'All blueprints' },
  { value: 'owned', label: 'Owned' },
  { value: 'wanted', label: 'Wanted' },
];

const availabilityOptions: readonly FilterOption[] = [
  { value: 'all', label: 'All sources' },
  ...acquisitionLabels.map((label) => ({ value: label, label })),
];

const sortOptions: readonly FilterOption[] = [
  { value: 'name', label: 'Name A-Z' },
  { value: 'time', label: 'Craft time: shortest first' },
];

const noBlueprints: readonly Blueprint[] = [];
const noUuids: readonly string[] = [];

// Adds the uuid to a list of marks, or takes it out.
const toggled = (list: readonly unknown[], uuid: string, on: boolean): string[] => {
  const rest = list.filter((entry): entry is string => typeof entry === 'string' && entry !== uuid);
  return on ? [...rest, uuid] : rest;
};

interface RowProps {
  blueprint: Blueprint;
  owned: boolean;
  wanted: boolean;
  expanded: boolean;
  onOwned: (uuid: string, on: boolean) => void;
  onWanted: (uuid: string, on: boolean) => void;
  onExpanded: (uuid: string, open: boolean) => void;
}

// Drawn again only when its record or one of its marks changed.
const BlueprintRow = memo(function BlueprintRow({ blueprint, owned, wanted, expanded, onOwned, onWanted, onExpanded }: RowProps) {
  return (
    <article className="bp-row">
      <div className="bp-row-heading">
        <div>
          <h3>{blueprint.output_name}</h3>
          <p className="bp-meta">{blueprintLine(blueprint)}</p>
        </div>
        <div className="bp-checks">
          <label>
            <input type="checkbox" checked={owned} onChange={(event) => onOwned(blueprint.uuid, event.target.checked)} />
            Owned
          </label>
          <label>
            <input type="checkbox" checked={wanted} onChange={(event) => onWanted(blueprint.uuid, event.target.checked)} />
            Wanted
          </label>
        </div>
      </div>
      {/* A toggle event also follows an open set from state: only a change by hand counts. */}
      <details
        open={expanded}
        onToggle={(event) => {
          if (event.currentTarget.open !== expanded) onExpanded(blueprint.uuid, event.currentTarget.open);
        }}
      >
        <summary>Recipe &amp; acquisition</summary>
        {expanded && <BlueprintDetail blueprint={blueprint} />}
      </details>
    </article>
  );
});

// The crafting blueprints of one game version as a checklist; it owns its data
// and downloads the whole list each time it opens.
export function BlueprintsView() {
  const [version, setVersion] = usePersistedState('blueprints.version', '');
  const [query, setQuery] = usePersistedState('blueprints.query', '');
  const [category, setCategory] = usePersistedState('blueprints.category', 'all');
  const [collection, setCollection] = usePersistedState('blueprints.collection', 'all');
  const [availability, setAvailability] = usePersistedState('blueprints.availability', 'all');
  const [sort, setSort] = usePersistedState('blueprints.sort', 'name');
  const [owned, setOwned] = usePersistedState('blueprints.owned', noUuids);
  const [wanted, setWanted] = usePersistedState('blueprints.wanted', noUuids);
  const [expanded, setExpanded] = usePersistedState('blueprints.expanded', noUuids);

  const [list, setList] = useState<BlueprintList | null>(loadBlueprintList);
  const [shownCount, setShownCount] = useState(blueprintsPageSize);
  const [gameVersions, setGameVersions] = useState<readonly string[]>([]);
  const [refreshes, setRefreshes] = useState(0);
  const [isLoading, setLoading] = useState(true);
  const [received, setReceived] = useState(0);
  const [error, setError] = useState<string | null>(null);
  useResetOnChange(() => setShownCount(blueprintsPageSize), [query, category, collection, availability, sort, version]);

  useEffect(() => {
    const controller = new AbortController();
    fetchGameVersions(controller.signal).then(
      (codes) => setGameVersions(codes),
      () => undefined,
    );
    return () => controller.abort();
  }, []);

  // Each run cancels the one before: its answer, progress and error are dropped.
  useEffect(() => {
    const controller = new AbortController();
    const current = () => !controller.signal.aborted;
    setLoading(true);
    setError(null);
    setReceived(0);
    downloadBlueprints(version, controller.signal, (count) => current() && setReceived(count)).then(
      (downloaded) => {
        if (!current()) return;
        setList(downloaded);
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current()) return;
        setError(failureText(failure, 'Could not load blueprints.'));
        setLoading(false);
      },
    );
    return () => controller.abort();
  }, [version, refreshes]);

  const shownList = list && (version === '' || list.version === version) ? list : null;
  const blueprints = shownList?.blueprints ?? noBlueprints;
  const ownedSet = useMemo(() => new Set(owned.filter((entry): entry is string => typeof entry === 'string')), [owned]);
  const wantedSet = useMemo(() => new Set(wanted.filter((entry): entry is string => typeof entry === 'string')), [wanted]);
  // The fields paint at once; the rows follow with the newest filters.
  const filters = useDeferredValue(
    useMemo(() => ({ query, category, collection, availability, sort }), [query, category, collection, availability, sort]),
  );
  const matching = useMemo(
    () => matchingBlueprints(blueprints, filters, ownedSet, wantedSet),
    [blueprints, filters, ownedSet, wantedSet],
  );
  const markOwned = useCallback((uuid: string, on: boolean) => setOwned((marks) => toggled(marks, uuid, on)), [setOwned]);
  const markWanted = useCallback((uuid: string, on: boolean) => setWanted((marks) => toggled(marks, uuid, on)), [setWanted]);
  const markExpanded = useCallback(
    (uuid: string, open: boolean) => setExpanded((panels) => toggled(panels, uuid, open)),
    [setExpanded],
  );
  const categories = useMemo(
    () => [{ value: 'all', label: 'All categories' }, ...categoryOptions(blueprints).map((text) => ({ value: text, label: text }))],
    [blueprints],
  );
  const versions = useMemo(
    () => [{ value: '', label: 'Current default' }, ...[...new Set(gameVersions)].filter(Boolean).map((code) => ({ value: code, label: code }))],
    [gameVersions],
  );
  const shown = matching.slice(0, shownCount);
  const keys = occurrenceKeys(shown.map((b) => b.uuid));

  let status = isLoading ? `Loading blueprints (${countText(received)} received)...` : `${countText(matching.length)} results`;
  // a list of no records has no version: its part is left out, not left blank
  if (shownList) status = [status, shownList.version, `Updated ${formatDateTime(shownList.fetchedAt)}`].filter(Boolean).join(' | ');

  return (
    <section className="blueprints-view" aria-label="Blueprint database">
      <div className="section-heading">
        <div>
          <p className="eyebrow">Star Citizen Wiki</p>
          <h2>Blueprints</h2>
        </div>
        <button type="button" className="refresh-button" disabled={isLoading} onClick={() => setRefreshes((count) => count + 1)}>
          <RefreshCw size={16} className={isLoading ? 'spin' : undefined} aria-hidden />
          Refresh
        </button>
      </div>

      <div className="bp-filters">
        <label className="bp-search">
          <span>Search</span>
          <span className="bp-search-field">
            <input
              type="search"
              value={query}
              placeholder="Blueprint or ingredient"
              onChange={(event) => setQuery(event.target.value)}
            />
            <Search size={16} aria-hidden />
          </span>
        </label>
        <FilterSelect caption="Game version" value={version} options={versions} onChange={setVersion} />
        <FilterSelect caption="Category" value={category} options={categories} onChange={setCategory} />
        <FilterSelect caption="Collection" value={collection} options={collectionOptions} onChange={setCollection} />
        <FilterSelect caption="Acquisition" value={availability} options={availabilityOptions} onChange={setAvailability} />
        <FilterSelect caption="Sort" value={sort} options={sortOptions} onChange={setSort} />
      </div>

      <p className="bp-meta bp-status" role="status">
        {status}
      </p>
      {error !== null && (
        <p className="bp-error" role="alert">
          {shownList ? `${error} Showing cached data.` : error}
        </p>
      )}
      <p className="bp-meta">
        Game-file reference data. Mission links do not guarantee current availability or a specific reward. Owned and
        Wanted are your local checklist.
      </p>
      {!isLoading && matching.length === 0 && (
        <p className="bp-empty">No matching blueprints. Change the filters or refresh the database.</p>
      )}

      <div className="bp-list">
        {shown.map((b, index) => (
          <BlueprintRow
            key={keys[index]}
            blueprint={b}
            owned={ownedSet.has(b.uuid)}
            wanted={wantedSet.has(b.uuid)}
            expanded={expanded.includes(b.uuid)}
            onOwned={markOwned}
            onWanted={markWanted}
            onExpanded={markExpanded}
          />
        ))}
      </div>

      {matching.length > shown.length && (
        <div className="load-more">
          <button type="button" className="refresh-button" onClick={() => setShownCount((count) => count + blueprintsPageSize)}>
            {`Load more (${countText(matching.length - shown.length)} remaining)`}
          </button>
        </div>
      )}
    </section>
  );
}
