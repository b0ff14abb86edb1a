// The public organisation directory: a search with the directory's filters,
// favourites kept on this device, one organisation at a time in its dialog.
import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import { Bookmark, Building2, ChevronDown, ChevronRight, Globe, RefreshCw, Search, Star } from 'lucide-react';
import { failureText } from '../frame/failures';
import { FilterSelect, ResetFiltersButton, SearchField, type FilterOption } from '../frame/FilterControls';
import { usePersistedState } from '../frame/persistedState';
import { groupedCount } from './MemberRoster';
import { OrganizationDialog } from './OrganizationDialog';
import { OrganizationLogo } from './OrganizationLogo';
import type { OrganizationFilters } from './organizationParsers';
import {
  mergeBySid,
  readFavorites,
  relativeAge,
  shownOrganizations,
  toggleFavorite,
  yesNoText,
  type OrganizationRow,
} from './organizationRows';
import { getCachedOrganizationSearch, searchOrganizations } from './organizationsClient';

const archetypeOptions: readonly FilterOption[] = [
  { value: 'all', label: 'All archetypes' },
  { value: 'generic', label: 'Organization' },
  { value: 'corp', label: 'Corporation' },
  { value: 'pmc', label: 'PMC' },
  { value: 'faith', label: 'Faith' },
  { value: 'syndicate', label: 'Syndicate' },
  { value: 'club', label: 'Club' },
];
const commitmentOptions: readonly FilterOption[] = [
  { value: 'all', label: 'Any commitment' },
  { value: 'CA', label: 'Casual' },
  { value: 'RE', label: 'Regular' },
  { value: 'HA', label: 'Hardcore' },
];
const recruitingOptions: readonly FilterOption[] = [
  { value: 'all', label: 'Either' },
  { value: '1', label: 'Recruiting' },
  { value: '0', label: 'Not recruiting' },
];
const rolePlayOptions: readonly FilterOption[] = [
  { value: 'all', label: 'Either' },
  { value: '1', label: 'Yes' },
  { value: '0', label: 'No' },
];
const memberRangeOptions: readonly FilterOption[] = [
  { value: 'all', label: 'Any size' },
  { value: '1-10', label: '1-10 members' },
  { value: '11-50', label: '11-50 members' },
  { value: '51-200', label: '51-200 members' },
  { value: '201+', label: '201+ members' },
];

const defaultFilters: OrganizationFilters = { search: '', archetype: 'all', commitment: 'all', recruiting: 'all', rolePlay: 'all' };

function OrganizationRowView({ row, saved, onOpen, onToggle }: { row: OrganizationRow; saved: boolean; onOpen: () => void; onToggle: () => void }) {
  const fields: [string, string][] = [
    ['Archetype', row.archetype],
    ['Commitment', row.commitment],
    ['Language', row.language || 'Not listed'],
    ['Members', groupedCount(row.memberCount)],
    ['Recruiting', yesNoText(row.recruiting)],
  ];
  return (
    <div className="organization-row">
      <button type="button" className="organization-row__main" onClick={onOpen}>
        <OrganizationLogo url={row.logoUrl} />
        <span className="organization-row__identity">
          <strong>{row.name}</strong>
          <span>{row.sid}</span>
        </span>
        {fields.map(([caption, value]) => (
          <span key={caption} className={`organization-row__field organization-row__field--${caption.toLowerCase()}`}>
            <small>{caption}</small>
            <span>{value}</span>
          </span>
        ))}
        <ChevronRight className="organization-row__arrow" size={20} aria-hidden />
      </button>
      <button
        type="button"
        className={saved ? 'organization-favorite active' : 'organization-favorite'}
        aria-label={saved ? `Remove ${row.name} from saved organizations` : `Save ${row.name}`}
        title={saved ? 'Remove from saved' : 'Save organization'}
        onClick={onToggle}
      >
        <Star size={18} fill={saved ? 'currentColor' : 'none'} aria-hidden />
      </button>
    </div>
  );
}

export function OrganizationsView() {
  const [search, setSearch] = usePersistedState('organizations.search', '');
  const [archetype, setArchetype] = usePersistedState('organizations.archetype', 'all');
  const [commitment, setCommitment] = usePersistedState('organizations.commitment', 'all');
  const [recruiting, setRecruiting] = usePersistedState('organizations.recruiting', 'all');
  const [rolePlay, setRolePlay] = usePersistedState('organizations.role-play', 'all');
  const [memberRange, setMemberRange] = usePersistedState('organizations.member-range', 'all');
  const [storedFavorites, setStoredFavorites] = usePersistedState<readonly unknown[]>('organizations.favorites', []);
  const [savedOnly, setSavedOnly] = usePersistedState('organizations.saved-only', false);

  // One read of the stored first page gives every starting value.
  const [stored] = useState(getCachedOrganizationSearch);
  const [rows, setRows] = useState<OrganizationRow[]>(stored?.organizations ?? []);
  const [page, setPage] = useState(stored?.page ?? 1);
  const [hasMore, setHasMore] = useState(stored?.hasMore ?? true);
  const [fetchedAt, setFetchedAt] = useState<string | null>(stored?.fetchedAt ?? null);
  const [firstBusy, setFirstBusy] = useState(stored === null);
  const [moreBusy, setMoreBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [openRow, setOpenRow] = useState<OrganizationRow | null>(null);
  const generation = useRef(0);
  // The filters of the last first-page load: "Load more" continues that search.
  const submitted = useRef<OrganizationFilters>(defaultFilters);

  const favorites = useMemo(() => readFavorites(storedFavorites), [storedFavorites]);
  const savedSids = useMemo(() => new Set(favorites.map((row) => row.sid)), [favorites]);
  const shown = useMemo(() => shownOrganizations(savedOnly ? favorites : rows, memberRange), [savedOnly, favorites, rows, memberRange]);

  const load = async (filters: OrganizationFilters, pageNumber: number) => {
    const current = ++generation.current;
    if (pageNumber === 1) {
      submitted.current = filters;
      setFirstBusy(true);
    } else {
      setMoreBusy(true);
    }
    setError(null);
    try {
      const result = await searchOrganizations(filters, pageNumber);
      if (current !== generation.current) return;
      setRows((held) => (pageNumber === 1 ? result.organizations : mergeBySid(held, result.organizations)));
      setPage(result.page);
      setHasMore(result.hasMore);
      setFetchedAt(result.fetchedAt);
    } catch (failure) {
      if (current !== generation.current) return;
      setError(failureText(failure, 'Could not load public RSI organizations.'));
    } finally {
      if (current === generation.current) {
        setFirstBusy(false);
        setMoreBusy(false);
      }
    }
  };

  const currentFilters = (): OrganizationFilters => ({ search, archetype, commitment, recruiting, rolePlay });

  useEffect(() => {
    void load(currentFilters(), 1);
    // only when the view opens
  }, []);

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    setSavedOnly(false);
    void load(currentFilters(), 1);
  };

  const reset = () => {
    setSearch('');
    setArchetype('all');
    setCommitment('all');
    setRecruiting('all');
    setRolePlay('all');
    setMemberRange('all');
    setSavedOnly(false);
    void load(defaultFilters, 1);
  };

  const toggle = (row: OrganizationRow) => setStoredFavorites((held) => toggleFavorite(readFavorites(held), row));

  return (
    <section className="organizations-section">
      <div className="section-heading organizations-heading">
        <div>
          <p className="eyebrow">Public RSI Directory</p>
          <h2>Organizations</h2>
        </div>
        <p>
          <strong>
            {savedOnly ? `${shown.length} of ${favorites.length} saved` : `${shown.length} of ${rows.length} results loaded`}
          </strong>
        </p>
      </div>

      <form className="organization-filters" onSubmit={onSubmit}>
        <SearchField
          className="ship-search organization-search"
          placeholder="Organization name or Spectrum ID"
          value={search}
          onChange={setSearch}
        />
        <FilterSelect caption="Archetype" value={archetype} options={archetypeOptions} onChange={setArchetype} />
        <FilterSelect caption="Commitment" value={commitment} options={commitmentOptions} onChange={setCommitment} />
        <FilterSelect caption="Recruiting" value={recruiting} options={recruitingOptions} onChange={setRecruiting} />
        <FilterSelect caption="Role play" value={rolePlay} options={rolePlayOptions} onChange={setRolePlay} />
        <FilterSelect caption="Members" value={memberRange} options={memberRangeOptions} onChange={setMemberRange} />
        <button type="submit" className="organization-search-button" disabled={firstBusy}>
          <Search size={16} aria-hidden /> Search
        </button>
        <ResetFiltersButton onClick={reset} />
      </form>

      <div className="organization-viewbar">
        <div className="organization-view-mode" role="group" aria-label="Organization results">
          <button type="button" className={savedOnly ? undefined : 'active'} onClick={() => setSavedOnly(false)}>
            <Globe size={16} aria-hidden /> Directory
          </button>
          <button type="button" className={savedOnly ? 'active' : undefined} onClick={() => setSavedOnly(true)}>
            <Bookmark size={16} aria-hidden /> {`Saved (${favorites.length})`}
          </button>
        </div>
        {!savedOnly && fetchedAt && <span>{`Updated ${relativeAge(fetchedAt)}`}</span>}
      </div>

      {error && (
        <div className="notice notice--error" role="alert">
          <Building2 size={20} aria-hidden />
          <div>
            <strong>Organizations unavailable</strong>
            <p>{error}</p>
          </div>
        </div>
      )}

      {firstBusy && rows.length === 0 ? (
        <div className="notice">
          <RefreshCw size={20} className="spin" aria-hidden />
          <div>
            <strong>Searching organizations</strong>
            <p>Reading the public RSI organization directory.</p>
          </div>
        </div>
      ) : (
        <div className="organization-list">
          {shown.map((row, index) => (
            <OrganizationRowView
              key={`${row.sid}:${index}`}
              row={row}
              saved={savedSids.has(row.sid)}
              onOpen={() => setOpenRow(row)}
              onToggle={() => toggle(row)}
            />
          ))}
        </div>
      )}

      {!firstBusy && !moreBusy && shown.length === 0 && (
        <div className="notice">
          <Building2 size={20} aria-hidden />
          {savedOnly ? (
            <div>
              <strong>No saved organizations</strong>
              <p>Use the star button on a result to keep it here.</p>
            </div>
          ) : (
            <div>
              <strong>No organizations found</strong>
              <p>Try a broader name or reset the filters.</p>
            </div>
          )}
        </div>
      )}

      {!savedOnly && hasMore && rows.length > 0 && (
        <div className="load-more">
          <button type="button" disabled={moreBusy} onClick={() => void load(submitted.current, page + 1)}>
            {moreBusy ? <RefreshCw size={16} className="spin" aria-hidden /> : <ChevronDown size={16} aria-hidden />}
            {moreBusy ? 'Loading...' : 'Load more organizations'}
          </button>
        </div>
      )}

      {openRow && (
        <OrganizationDialog
          key={openRow.sid}
          row={openRow}
          saved={savedSids.has(openRow.sid)}
          onToggleSave={() => toggle(openRow)}
          onClose={() => setOpenRow(null)}
        />
      )}
    </section>
  );
}
