import type { ReactNode } from 'react';
import { ChevronRight, RefreshCw, TriangleAlert, X } from 'lucide-react';
import type { DetailGroup, GameEvent, GameplayDrilldown } from './gameplayRecords';
import { GameplayEventCard } from './GameplayEventCard';
import { cleanLabel, formatCount, formatDuration, formatMoney, formatShortDate } from './gameplayFormat';
import { maxRecordLimit } from './useGameplayDrilldown';
import { RecordsButton } from './RecordsButton';

const moneyMetrics = ['creditsEarned', 'creditsSpent', 'purchases'];
// Contexts that are lists (the distinct categories of a location); any other
// context is one value and is shown as written.
const listContextMetrics = ['locationsVisited'];

const money = (value: number | null) => `${formatMoney(value)} aUEC`;
const startsLikeTime = (text: string) => /^\d{4}-\d{2}-\d{2}T/.test(text);

export function contextText(metric: string, context: string): string {
  if (startsLikeTime(context)) return formatShortDate(context);
  if (!listContextMetrics.includes(metric)) return context;
  return context
    .split(',')
    .map((part) => cleanLabel(part.trim()))
    .join(', ');
}

export function lastColumnText(metric: string, group: DetailGroup): string {
  if (metric !== 'sessions') return group.lastSeen ? formatShortDate(group.lastSeen) : '—';
  if (!group.lastSeen) return 'Open';
  if (!group.context) return formatShortDate(group.lastSeen);
  const duration = formatDuration(group.context, group.lastSeen);
  return duration === null ? formatShortDate(group.lastSeen) : `${formatShortDate(group.lastSeen)} · ${duration}`;
}

function Totals({ items }: { items: [label: string, value: string][] }) {
  return (
    <dl className="gameplay-totals">
      {items.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Loading({ text }: { text: string }) {
  return (
    <p className="inline-loading">
      <RefreshCw className="spin" size={18} aria-hidden />
      {text}
    </p>
  );
}

function Failure({ text }: { text: string }) {
  return (
    <p className="gameplay-drilldown__error">
      <TriangleAlert size={16} aria-hidden />
      {text}
    </p>
  );
}

interface PanelHeaderProps {
  eyebrow: string;
  title: ReactNode;
  description?: string;
  closeLabel: string;
  onClose: () => void;
}

function PanelHeader({ eyebrow, title, description, closeLabel, onClose }: PanelHeaderProps) {
  return (
    <header className="gameplay-drilldown__header">
      <div>
        <p className="eyebrow">{eyebrow}</p>
        {title}
        {description && <p>{description}</p>}
      </div>
      <button type="button" className="icon-button" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
        <X size={18} aria-hidden />
      </button>
    </header>
  );
}

interface EventRecordsProps {
  events: GameEvent[];
  totalRecords: number;
  limit: number;
  onLoadMore: () => void;
}

// Records are asked for 100 more at a time, up to 500.
function EventRecords({ events, totalRecords, limit, onLoadMore }: EventRecordsProps) {
  return (
    <>
      <div className="gameplay-events">
        {events.map((event) => (
          <GameplayEventCard key={event.id} event={event} />
        ))}
      </div>
      {events.length < totalRecords && limit < maxRecordLimit && <RecordsButton label="Load more records" onClick={onLoadMore} />}
    </>
  );
}

interface GroupTableProps {
  metric: string;
  groups: DetailGroup[];
  selectedGroup: DetailGroup | null;
  onSelectGroup: (group: DetailGroup) => void;
}

function GroupTable({ metric, groups, selectedGroup, onSelectGroup }: GroupTableProps) {
  return (
    <div className="gameplay-groups">
      <div className="gameplay-groups__head" aria-hidden>
        <span>Result</span>
        <span>Activity</span>
        <span className="gameplay-groups__last">{metric === 'sessions' ? 'Ended / duration' : 'Last seen'}</span>
        <span />
      </div>
      {groups.map((group, index) => {
        const active = selectedGroup?.key === group.key;
        return (
          <button
            key={`${group.key}-${index}`}
            type="button"
            className={active ? 'gameplay-group active' : 'gameplay-group'}
            aria-pressed={active}
            onClick={() => onSelectGroup(group)}
          >
            <span className="gameplay-group__result">
              <strong>{cleanLabel(group.label)}</strong>
              {group.context && <small>{contextText(metric, group.context)}</small>}
            </span>
            <span className="gameplay-group__activity">
              <span>{formatCount(group.count)}</span>
              {(group.amount ?? 0) > 0 && <small>{money(group.amount)}</small>}
            </span>
            <span className="gameplay-groups__last">{lastColumnText(metric, group)}</span>
            <ChevronRight className="gameplay-group__chevron" size={18} aria-hidden />
          </button>
        );
      })}
    </div>
  );
}

export interface GameplayDrilldownPanelProps {
  data: GameplayDrilldown | null;
  loading: boolean;
  error: string | null;
  limit: number;
  selectedGroup: DetailGroup | null;
  groupData: GameplayDrilldown | null;
  groupLoading: boolean;
  groupError: string | null;
  groupLimit: number;
  onSelectGroup: (group: DetailGroup) => void;
  onClearGroup: () => void;
  onLoadMoreGroup: () => void;
  onLoadMore: () => void;
  onClose: () => void;
}

function SelectedGroup(props: GameplayDrilldownPanelProps & { selectedGroup: DetailGroup }) {
  const { selectedGroup, groupData, groupLoading, groupError, groupLimit, onClearGroup, onLoadMoreGroup } = props;
  const events = groupData?.events ?? [];
  return (
    <section className="gameplay-group-detail">
      <PanelHeader
        eyebrow="Selected Activity"
        title={<h4>{cleanLabel(selectedGroup.label)}</h4>}
        description="Individual matching records, newest first. Select a record to see every captured field."
        closeLabel="Close selected activity"
        onClose={onClearGroup}
      />
      {groupLoading && !groupData && <Loading text="Loading activity details..." />}
      {groupError && <Failure text={groupError} />}
      {groupData && (
        <>
          <Totals
            items={[
              ['Matching records', formatCount(groupData.totalRecords)],
              ...((groupData.totalAmount ?? 0) > 0 ? [['Recorded value', money(groupData.totalAmount)] as [string, string]] : []),
              ['Loaded', formatCount(events.length)],
            ]}
          />
          <EventRecords events={events} totalRecords={groupData.totalRecords} limit={groupLimit} onLoadMore={onLoadMoreGroup} />
          {events.length === 0 && !groupLoading && <p className="gameplay-drilldown__empty">No source records were available for this activity.</p>}
        </>
      )}
    </section>
  );
}

export function GameplayDrilldownPanel(props: GameplayDrilldownPanelProps) {
  const { data, loading, error, limit, selectedGroup, onSelectGroup, onLoadMore, onClose } = props;
  const showsAmount = data !== null && moneyMetrics.includes(data.metric) && (data.totalAmount ?? 0) > 0;
  return (
    <section className="gameplay-drilldown" aria-live="polite">
      <PanelHeader
        eyebrow="Detailed Breakdown"
        title={<h3>{data ? data.title : 'Loading details'}</h3>}
        description={data?.description}
        closeLabel="Close details"
        onClose={onClose}
      />
      {loading && !data && <Loading text="Reading full session history..." />}
      {error && <Failure text={error} />}
      {data && (
        <>
          <Totals
            items={[
              ['Source records', formatCount(data.totalRecords)],
              ['Grouped results', formatCount(data.groups.length)],
              ...(showsAmount ? [['Recorded value', money(data.totalAmount)] as [string, string]] : []),
            ]}
          />
          {data.groups.length > 0 && (
            <GroupTable metric={data.metric} groups={data.groups} selectedGroup={selectedGroup} onSelectGroup={onSelectGroup} />
          )}
          {selectedGroup ? (
            <SelectedGroup {...props} selectedGroup={selectedGroup} />
          ) : (
            data.events.length > 0 && (
              <section className="gameplay-drilldown__records">
                <div className="gameplay-drilldown__records-heading">
                  <div>
                    <p className="eyebrow">Underlying Records</p>
                    <h4>Event details</h4>
                  </div>
                  <span>{formatCount(data.events.length)} shown</span>
                </div>
                <EventRecords events={data.events} totalRecords={data.totalRecords} limit={limit} onLoadMore={onLoadMore} />
              </section>
            )
          )}
        </>
      )}
    </section>
  );
}
