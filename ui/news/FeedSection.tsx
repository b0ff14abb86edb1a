// The pieces the four feed views share: the section with its heading, the
// paged card list and the empty-list notice.
import type { ReactNode } from 'react';
import { AlertTriangle } from 'lucide-react';
import { formatCompactNumber, formatDateTime } from '../frame/format';
import { LoadMoreButton } from '../frame/LoadMoreButton';
import { occurrenceKeys } from '../frame/outsideData';
import { UpdateCard, type UpdateCardProps } from './UpdateCard';

// What App hands every feed view besides its snapshot.
export interface FeedReadProps {
  isLoading: boolean;
  isUnread: (id: string) => boolean;
  onRead: (id: string) => void;
}

export interface PagedFeedProps<S> extends FeedReadProps {
  snapshot: S | null;
  loadMore: () => void | Promise<void>;
  isLoadingMore: boolean;
  hasMore: boolean;
}

export interface FeedTexts {
  eyebrow: string;
  title: string;
  description: string;
  emptyTitle: string;
  emptyLine: string;
}

interface FeedSectionProps {
  eyebrow: string;
  title: string;
  description: string;
  // shown above the heading (the status view's current state)
  lead?: ReactNode;
  children: ReactNode;
}

export function FeedSection({ eyebrow, title, description, lead, children }: FeedSectionProps) {
  return (
    <section className="updates-section">
      {lead}
      <div className="section-heading">
        <div>
          <p className="eyebrow">{eyebrow}</p>
          <h2>{title}</h2>
        </div>
        <p>{description}</p>
      </div>
      {children}
    </section>
  );
}

export function EmptyFeedNotice({ title, line }: { title: string; line: string }) {
  return (
    <div className="notice">
      <AlertTriangle size={19} aria-hidden />
      <div>
        <strong>{title}</strong>
        <p>{line}</p>
      </div>
    </div>
  );
}

// A count in a card's footer, named by its tooltip.
export function Metric({ label, icon, count }: { label: string; icon: ReactNode; count: number }) {
  return (
    <span title={label}>
      {icon} {formatCompactNumber(count)}
    </span>
  );
}

// The meta row's time of an item.
export function PublishedTime({ publishedAt }: { publishedAt: string }) {
  return <time dateTime={publishedAt}>{formatDateTime(publishedAt)}</time>;
}

// One card per item, keyed by id (a repeated id by its occurrence).
export function UpdateCardList<T extends { id: string }>({ items, cardOf }: { items: readonly T[]; cardOf: (item: T) => UpdateCardProps }) {
  const keys = occurrenceKeys(items.map((item) => item.id));
  return (
    <div className="updates-list">
      {items.map((item, index) => (
        <UpdateCard key={keys[index]} {...cardOf(item)} />
      ))}
    </div>
  );
}

interface PagedFeedViewProps<T extends { id: string }> {
  texts: FeedTexts;
  items: readonly T[] | null;
  isLoading: boolean;
  loadMore: () => void | Promise<void>;
  isLoadingMore: boolean;
  hasMore: boolean;
  cardOf: (item: T) => UpdateCardProps;
}

// The announcements, patch-notes and news views: a list the feed's hook pages.
export function PagedFeedView<T extends { id: string }>(props: PagedFeedViewProps<T>) {
  const { texts, items, isLoading, loadMore, isLoadingMore, hasMore, cardOf } = props;
  return (
    <FeedSection eyebrow={texts.eyebrow} title={texts.title} description={texts.description}>
      <UpdateCardList items={items ?? []} cardOf={cardOf} />
      {hasMore && items && items.length > 0 && <LoadMoreButton onClick={() => void loadMore()} isLoading={isLoadingMore} />}
      {!isLoading && items && items.length === 0 && <EmptyFeedNotice title={texts.emptyTitle} line={texts.emptyLine} />}
    </FeedSection>
  );
}
