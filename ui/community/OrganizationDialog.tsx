// The detail window of one organisation: its public page in five tabs, the
// member roster loaded page by page. Mounted per opening (keyed by SID).
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { Building2, Clock, ExternalLink, Languages, Star, UserPlus, Users, Drama, X } from 'lucide-react';
import { useDialogFrame } from '../frame/DialogFrame';
import { failureText } from '../frame/failures';
import { OutsideLink } from '../frame/OutsideLink';
import { safeOutsideUrl } from '../frame/services';
import { DetailTabs } from '../frame/DetailTabs';
import { FigureTile } from '../frame/FigureTile';
import { MemberRoster, groupedCount } from './MemberRoster';
import { loadOrganization, loadOrganizationMembers } from './organizationsClient';
import type { OrganizationDetail, OrganizationMember } from './organizationParsers';
import { OrganizationLogo } from './OrganizationLogo';
import { mergeMembers, yesNoText, type MemberFilters, type OrganizationRow } from './organizationRows';

type OrganizationTab = 'overview' | 'members' | 'history' | 'manifesto' | 'charter';
const proseTabs = [
  ['history', 'History'],
  ['manifesto', 'Manifesto'],
  ['charter', 'Charter'],
] as const;

// The banner under its dark gradient, as a style object: the address never
// becomes style-sheet text of its own.
export function bannerStyle(bannerUrl: string | null): CSSProperties | undefined {
  const safe = safeOutsideUrl(bannerUrl);
  if (!safe) return undefined;
  return {
    backgroundImage: `linear-gradient(rgba(7, 12, 16, 0.68), rgba(7, 12, 16, 0.94)), url("${new URL(safe).href}")`,
    backgroundSize: 'cover',
    backgroundPosition: 'center',
  };
}

interface OrganizationDialogProps {
  row: OrganizationRow;
  saved: boolean;
  onToggleSave: () => void;
  onClose: () => void;
}

export function OrganizationDialog({ row, saved, onToggleSave, onClose }: OrganizationDialogProps) {
  const { closeButtonRef, onBackdropMouseDown } = useDialogFrame(onClose);
  const [detail, setDetail] = useState<OrganizationDetail | null>(null);
  const [detailError, setDetailError] = useState<string | null>(null);
  const [tab, setTab] = useState<OrganizationTab>('overview');
  const [members, setMembers] = useState<OrganizationMember[]>([]);
  const [memberPage, setMemberPage] = useState(0);
  const [membersHasMore, setMembersHasMore] = useState(true);
  const [membersBusy, setMembersBusy] = useState(false);
  const [membersError, setMembersError] = useState<string | null>(null);
  const [filters, setFilters] = useState<MemberFilters>({ search: '', affiliation: 'all', rank: 'all', sort: 'handle' });
  const open = useRef(true);
  const membersBusyRef = useRef(false);
  const memberPageRef = useRef(0);

  useEffect(() => {
    open.current = true;
    loadOrganization(row.sid).then(
      (loaded) => {
        // The directory row knows these; the page says nothing of them (or only yes).
        if (open.current) setDetail({ ...loaded, language: row.language, recruiting: row.recruiting, rolePlay: row.rolePlay } as OrganizationDetail);
      },
      (failure: unknown) => {
        if (open.current) setDetailError(failureText(failure, 'Could not load organization details.'));
      },
    );
    return () => {
      open.current = false;
    };
  }, []);

  const loadMembers = async (page: number) => {
    membersBusyRef.current = true;
    setMembersBusy(true);
    setMembersError(null);
    try {
      const loaded = await loadOrganizationMembers(row.sid, page);
      if (!open.current) return;
      setMembers((held) => (page === 1 ? loaded.members : mergeMembers(held, loaded.members)));
      memberPageRef.current = loaded.page;
      setMemberPage(loaded.page);
      setMembersHasMore(loaded.hasMore);
    } catch (failure) {
      if (open.current) setMembersError(failureText(failure, 'Could not load the public member roster.'));
    } finally {
      membersBusyRef.current = false;
      if (open.current) setMembersBusy(false);
    }
  };

  const choose = (next: OrganizationTab) => {
    setTab(next);
    // Checked on every choice, so a failed first page is asked for again.
    if (next === 'members' && memberPageRef.current === 0 && !membersBusyRef.current) void loadMembers(1);
  };

  const shown: OrganizationRow = detail ?? row;
  const activities = detail?.activities ?? [];
  const saveText = saved ? 'Remove from saved' : 'Save organization';
  const pageUrl = safeOutsideUrl(shown.url);
  const tabs: [OrganizationTab, string][] = [
    ['overview', 'Overview'],
    ['members', `Members (${groupedCount(shown.memberCount)})`],
    ...proseTabs.map(([id, title]) => [id, title] as [OrganizationTab, string]),
  ];

  return (
    <div className="ship-dialog-backdrop" role="presentation" onMouseDown={onBackdropMouseDown}>
      <div className="ship-dialog organization-dialog" role="dialog" aria-modal="true" aria-labelledby="organization-dialog-title">
        <header className="ship-dialog__header organization-dialog__header">
          <div>
            <p className="eyebrow">{shown.sid}</p>
            <h2 id="organization-dialog-title">{shown.name}</h2>
          </div>
          <div className="organization-dialog__actions">
            <button
              type="button"
              className={saved ? 'organization-favorite active' : 'organization-favorite'}
              aria-label={saveText}
              title={saveText}
              onClick={onToggleSave}
            >
              <Star size={18} fill={saved ? 'currentColor' : 'none'} aria-hidden />
            </button>
            <button ref={closeButtonRef} type="button" className="icon-button" aria-label="Close organization details" title="Close" onClick={onClose}>
              <X size={18} aria-hidden />
            </button>
          </div>
        </header>

        <section className="organization-hero" style={bannerStyle(detail?.bannerUrl ?? null)}>
          <OrganizationLogo url={shown.logoUrl} large />
          <div>
            <div className="ship-detail-badges">
              <span className="ship-badge">{shown.archetype}</span>
              <span className="ship-badge">{shown.commitment}</span>
              {shown.recruiting === true && <span className="ship-badge">Recruiting</span>}
              {shown.rolePlay === true && <span className="ship-badge">Role play</span>}
            </div>
            <p>{activities.length > 0 ? activities.join(' / ') : 'Public organization profile'}</p>
          </div>
        </section>

        <div className="ship-dialog__content">
          <DetailTabs label="Organization details" tabs={tabs} current={tab} onChoose={choose} />
          {detailError && (
            <div className="notice notice--error" role="alert">
              <Building2 size={20} aria-hidden />
              <div>
                <strong>Details unavailable</strong>
                <p>{detailError}</p>
              </div>
            </div>
          )}
          {!detail && !detailError && <p className="ship-tab-loading">Loading public organization details...</p>}

          {tab === 'overview' && detail && (
            <section className="ship-detail-section">
              <h3>Overview</h3>
              <div className="organization-stat-grid">
                {(
                  [
                    [Users, 'Reported members', groupedCount(detail.memberCount)],
                    [Building2, 'Archetype', detail.archetype],
                    [Clock, 'Commitment', detail.commitment],
                    [Languages, 'Language', detail.language || 'Not listed'],
                    [UserPlus, 'Recruiting', yesNoText(detail.recruiting)],
                    [Drama, 'Role play', yesNoText(detail.rolePlay)],
                  ] as const
                ).map(([icon, label, value]) => (
                  <FigureTile key={label} icon={icon} label={label} value={value} />
                ))}
              </div>
              <div className="organization-prose">
                <h4>Description</h4>
                <p>{detail.description || 'No public description was provided.'}</p>
              </div>
            </section>
          )}
          {tab === 'members' && (
            <MemberRoster
              members={members}
              reportedCount={shown.memberCount}
              hasMore={membersHasMore}
              isLoading={membersBusy}
              error={membersError}
              filters={filters}
              onFilters={(change) => setFilters((held) => ({ ...held, ...change }))}
              onLoadMore={() => void loadMembers(memberPage + 1)}
            />
          )}
          {proseTabs.map(
            ([id, title]) =>
              tab === id &&
              detail && (
                <section key={id} className="ship-detail-section organization-prose">
                  <h3>{title}</h3>
                  <p>{detail[id] || `No public ${title.toLowerCase()} was provided.`}</p>
                </section>
              ),
          )}
        </div>

        <footer className="ship-dialog__footer organization-dialog__footer">
          <span>Only information made public by RSI is shown.</span>
          {pageUrl && (
            <OutsideLink href={pageUrl}>
              View on RSI <ExternalLink size={15} aria-hidden />
            </OutsideLink>
          )}
        </footer>
      </div>
    </div>
  );
}
