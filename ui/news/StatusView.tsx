import { LoadMoreButton } from '../frame/LoadMoreButton';
import { statusLevelClass, statusLevelLabel } from '../frame/format';
import { occurrenceKeys } from '../frame/outsideData';
import { usePersistedState } from '../frame/persistedState';
import { EmptyFeedNotice, FeedSection, PublishedTime, UpdateCardList, type FeedReadProps } from './FeedSection';
import type { CurrentStatus, ServiceStatusSnapshot, StatusUpdate } from './statusClient';
import type { UpdateCardProps } from './UpdateCard';

export const statusPageSize = 10;

interface StatusViewProps extends FeedReadProps {
  snapshot: ServiceStatusSnapshot | null;
}

function CurrentStatusBlock({ status }: { status: CurrentStatus }) {
  const level = statusLevelClass(status.level);
  const names = occurrenceKeys(status.services.map((service) => service.name));
  return (
    <section className={`current-status current-status--${level}`}>
      <div className="current-status__heading">
        <div>
          <p className="eyebrow">Current Service Status</p>
          <h2>{status.message}</h2>
        </div>
        <span className={`current-status__overall current-status__overall--${level}`}>
          <span className="status-dot" aria-hidden />
          {statusLevelLabel(level)}
        </span>
      </div>
      <ul className="service-status-list">
        {status.services.map((service, index) => {
          const serviceLevel = statusLevelClass(service.level);
          return (
            <li className="service-status-row" key={names[index]}>
              <span>{service.name}</span>
              <strong className={`service-status-row__state service-status-row__state--${serviceLevel}`}>
                <span className="status-dot" aria-hidden />
                {service.label}
              </strong>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function StatusView({ snapshot, isLoading, isUnread, onRead }: StatusViewProps) {
  const [visibleCount, setVisibleCount] = usePersistedState('status.visible-count', statusPageSize);
  const updates = snapshot?.updates ?? [];
  const cardOf = (update: StatusUpdate): UpdateCardProps => ({
    title: update.title,
    preview: update.description || 'No summary was included in the feed item.',
    // the card has its whole text already, so it never loads
    content: update.description || 'No details were included in the feed item.',
    externalUrl: update.link || undefined,
    externalLabel: 'Open status page',
    unread: isUnread(update.id),
    onRead: () => onRead(update.id),
    meta: (
      <>
        <span className={`level-dot level-dot--${statusLevelClass(update.level)}`} aria-hidden />
        <span>{update.category}</span>
        <PublishedTime publishedAt={update.publishedAt} />
      </>
    ),
  });
  return (
    <FeedSection
      eyebrow="Recent Updates"
      title={snapshot ? snapshot.feedTitle : 'RSI Status'}
      description={snapshot ? snapshot.feedDescription : 'Waiting for the first feed response.'}
      lead={snapshot?.currentStatus && <CurrentStatusBlock status={snapshot.currentStatus} />}
    >
      <UpdateCardList items={updates.slice(0, visibleCount)} cardOf={cardOf} />
      {visibleCount < updates.length && <LoadMoreButton onClick={() => setVisibleCount((count) => count + statusPageSize)} />}
      {!isLoading && snapshot && updates.length === 0 && (
        <EmptyFeedNotice title="No status entries found" line="The feed loaded, but it did not contain recent RSS items." />
      )}
    </FeedSection>
  );
}
