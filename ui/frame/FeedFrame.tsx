import type { ReactNode } from 'react';
import { Clock, ExternalLink, RefreshCw, Satellite, WifiOff } from 'lucide-react';
import { formatRelativeTime } from './format';
import { OutsideLink } from './OutsideLink';
import { serviceUrl } from './services';
import type { SnapshotState } from './snapshotState';
import type { FeedViewId } from './viewIds';
import { componentsSourcePage } from '../reference/componentsClient';
import { shipsSourcePage } from '../reference/shipsClient';

interface FeedText {
  source: string;
  label: string;
  loadingTitle: string;
  loadingLine: string;
}

export const feedTexts: Readonly<Record<FeedViewId, FeedText>> = {
  announcements: {
    source: serviceUrl('publisherSite', '/spectrum/community/SC/forum/1'),
    label: 'Spectrum Announcements',
    loadingTitle: 'Loading announcements',
    loadingLine: 'Fetching the latest official Spectrum announcements.',
  },
  status: {
    source: serviceUrl('serviceStatus', '/index.xml'),
    label: 'RSI status RSS',
    loadingTitle: 'Loading RSI updates',
    loadingLine: 'Fetching the current RSS feed.',
  },
  'patch-notes': {
    source: serviceUrl('publisherSite', '/spectrum/community/SC/forum/190048'),
    label: 'Spectrum Patch Notes',
    loadingTitle: 'Loading patch notes',
    loadingLine: 'Fetching the latest Spectrum threads.',
  },
  ships: {
    source: shipsSourcePage,
    label: 'UEX + Star Citizen Wiki',
    loadingTitle: 'Loading ship database',
    loadingLine: 'Combining ship specifications with purchase and rental data.',
  },
  components: {
    source: componentsSourcePage,
    label: 'UEX + Star Citizen Wiki',
    loadingTitle: 'Loading component database',
    loadingLine: 'Combining component specifications with in-game shop prices.',
  },
  news: {
    source: serviceUrl('publisherSite', '/en/comm-link/rss'),
    label: 'RSI Comm-Link',
    loadingTitle: 'Loading RSI news',
    loadingLine: 'Fetching the latest Comm-Link articles.',
  },
};

export type FeedState = SnapshotState<{ fetchedAt: string }>;

interface FeedFrameProps {
  feed: FeedViewId;
  state: FeedState;
  children?: ReactNode;
}

// The source bar, the failure and first-load notices, and the feed's view.
export function FeedFrame({ feed, state, children }: FeedFrameProps) {
  const text = feedTexts[feed];
  const { snapshot, isLoading, error, usingCache, refresh } = state;
  return (
    <section className="feed-frame">
      <div className="toolbar" role="toolbar" aria-label="Feed controls">
        <div className="feed-source">
          <Satellite size={18} aria-hidden />
          <span>Source</span>
          <OutsideLink href={text.source}>
            {text.label}
            <ExternalLink size={14} aria-hidden />
          </OutsideLink>
        </div>
        <div className="toolbar-actions">
          {snapshot && (
            <span className="timestamp">
              <Clock size={15} aria-hidden />
              {'Updated ' + formatRelativeTime(snapshot.fetchedAt)}
            </span>
          )}
          <button type="button" className="refresh-button" onClick={() => void refresh()} disabled={isLoading}>
            <RefreshCw size={16} className={isLoading ? 'spin' : undefined} aria-hidden />
            Refresh
          </button>
        </div>
      </div>
      {error && (
        <div className="notice notice--error" role="alert">
          <WifiOff size={20} aria-hidden />
          <div>
            <strong>Refresh failed</strong>
            <p>{error}</p>
            {usingCache && <p>Showing the last saved updates from this device.</p>}
          </div>
        </div>
      )}
      {isLoading && !snapshot && (
        <div className="notice">
          <RefreshCw size={20} className="spin" aria-hidden />
          <div>
            <strong>{text.loadingTitle}</strong>
            <p>{text.loadingLine}</p>
          </div>
        </div>
      )}
      {children}
    </section>
  );
}
