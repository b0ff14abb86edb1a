// The public member roster of the organisation dialog: the loaded pages with
// their own search, filters and sort.
import { useMemo } from 'react';
import { ChevronDown, ExternalLink, User } from 'lucide-react';
import { FilterSelect, type FilterOption } from '../frame/FilterControls';
import { occurrenceKeys } from '../frame/outsideData';
import { OutsideLink } from '../frame/OutsideLink';
import { safeOutsideUrl } from '../frame/services';
import type { OrganizationMember } from './organizationParsers';
import { filterRoster, orderedRoster, rankOptions, type MemberFilters } from './organizationRows';

const affiliationOptions: readonly FilterOption[] = [
  { value: 'all', label: 'All affiliations' },
  { value: 'Main', label: 'Main' },
  { value: 'Affiliate', label: 'Affiliate' },
];

const sortOptions: readonly FilterOption[] = [
  { value: 'handle', label: 'Handle' },
  { value: 'rank', label: 'Rank' },
  { value: 'affiliation', label: 'Affiliation' },
];

let grouping: Intl.NumberFormat | undefined;
export const groupedCount = (value: number) => (grouping ??= new Intl.NumberFormat()).format(Number.isFinite(value) ? value : 0);

interface MemberRosterProps {
  members: readonly OrganizationMember[];
  reportedCount: number;
  hasMore: boolean;
  isLoading: boolean;
  error: string | null;
  filters: MemberFilters;
  onFilters: (change: Partial<MemberFilters>) => void;
  onLoadMore: () => void;
}

function MemberCard({ member }: { member: OrganizationMember }) {
  const content = (
    <>
      <span className="organization-member__avatar">
        {safeOutsideUrl(member.avatarUrl) ? <img src={safeOutsideUrl(member.avatarUrl)!} alt="" /> : <User size={20} aria-hidden />}
      </span>
      <span className="organization-member__identity">
        <strong>{member.handle}</strong>
        <small>{member.roles.length > 0 ? member.roles.join(', ') : 'No public roles'}</small>
      </span>
      <span className="organization-member__field">
        <small>Rank</small>
        {member.rank}
      </span>
      <span className="organization-member__field organization-member__field--affiliation">
        <small>Affiliation</small>
        {member.affiliation}
      </span>
      <ExternalLink size={16} aria-hidden />
    </>
  );
  const profile = safeOutsideUrl(member.profileUrl);
  return profile ? (
    <OutsideLink className="organization-member" href={profile}>
      {content}
    </OutsideLink>
  ) : (
    <div className="organization-member">{content}</div>
  );
}

export function MemberRoster({ members, reportedCount, hasMore, isLoading, error, filters, onFilters, onLoadMore }: MemberRosterProps) {
  const roster = useMemo(() => orderedRoster(members, filters.sort), [members, filters.sort]);
  const shown = useMemo(() => filterRoster(roster, filters), [roster, filters]);
  const ranks = useMemo(
    () => [{ value: 'all', label: 'All public ranks' }, ...rankOptions(members).map((rank) => ({ value: rank, label: rank }))],
    [members],
  );
  const keys = occurrenceKeys(shown.map((member) => member.handle.toLowerCase()));
  return (
    <section className="ship-detail-section organization-members">
      <div className="organization-members__heading">
        <h3>Public Member Roster</h3>
        <p>{`${groupedCount(members.length)} public profiles loaded / ${groupedCount(reportedCount)} members reported by RSI`}</p>
      </div>
      <div className="organization-member-filters">
        <input
          type="search"
          value={filters.search}
          placeholder="Search loaded members"
          aria-label="Search loaded members"
          onChange={(event) => onFilters({ search: event.target.value })}
        />
        <FilterSelect caption="Affiliation" value={filters.affiliation} options={affiliationOptions} onChange={(affiliation) => onFilters({ affiliation })} />
        <FilterSelect caption="Rank" value={filters.rank} options={ranks} onChange={(rank) => onFilters({ rank })} />
        <FilterSelect caption="Sort" value={filters.sort} options={sortOptions} onChange={(sort) => onFilters({ sort })} />
      </div>
      {error && (
        <div className="notice notice--error" role="alert">
          <div>
            <strong>Roster unavailable</strong>
            <p>{error}</p>
          </div>
        </div>
      )}
      {shown.length > 0 && (
        <div className="organization-member-list">
          {shown.map((member, index) => (
            <MemberCard key={keys[index]} member={member} />
          ))}
        </div>
      )}
      {!isLoading && members.length > 0 && shown.length === 0 && <p className="ship-empty-price">No loaded members match these filters.</p>}
      {isLoading && <p className="ship-tab-loading">Loading public member profiles...</p>}
      {hasMore && members.length > 0 && (
        <div className="load-more">
          <button type="button" disabled={isLoading} onClick={onLoadMore}>
            <ChevronDown size={16} aria-hidden />
            Load more public members
          </button>
        </div>
      )}
      {!hasMore && members.length < reportedCount && (
        <p className="organization-privacy-note">
          Some members may be hidden or have redacted affiliations. RSI&apos;s reported total can be larger than its public roster.
        </p>
      )}
    </section>
  );
}
