import { useMemo, useRef, useState, type ReactNode } from 'react';
import { Settings, User } from 'lucide-react';
import { CategoriesView } from './CategoriesView';
import { CommunityFooter } from './CommunityFooter';
import { FeedFrame, type FeedState } from './FeedFrame';
import { statusLevelLabel } from './format';
import { useNotificationClicks } from './notificationClicks';
import { refreshTogether, usePageWideRefresh } from './pageRefresh';
import { SettingsDialog } from './SettingsDialog';
import { StatusHero } from './StatusHero';
import { StatusPill } from './StatusPill';
import { UpdateBanner } from './UpdateBanner';
import { useSettings } from './useSettings';
import { useUpdater } from './useUpdater';
import { useOpenViewsAtTop } from './viewFocus';
import { isFeedView, resolveViewId, type FeedViewId, type ViewId } from './viewIds';
import { LazyView, viewChunk, type ViewChunk } from './lazyView';
import { useGameplayStatus } from '../live-sessions/useGameplayStatus';
import { useAnnouncements, usePatchNotes } from '../news/useForumFeeds';
import { useNews } from '../news/useNews';
import { useServiceStatus } from '../news/useServiceStatus';
import type { FeedKey } from '../news/unreadState';
import { useUnreadUpdates } from '../news/useUnreadUpdates';
import { useUpdateNotifier } from '../news/useUpdateNotifier';
import { useComponents } from '../reference/useComponents';
import { useShips } from '../reference/useShips';
import { distinctCommodityCount } from '../trading/marketRows';
import { useTradeMarket } from '../trading/useTradeMarket';

// One list for "no ship snapshot yet", so the planner's memos hold.
const noShips: readonly never[] = [];

// Every view but home, each loaded when it first opens.
const chunks = {
  gameplay: viewChunk(() => import('../live-sessions/LiveSessionsView').then((m) => m.LiveSessionsView)),
  blueprints: viewChunk(() => import('../reference/BlueprintsView').then((m) => m.BlueprintsView)),
  'my-rsi': viewChunk(() => import('../community/MyRsiView').then((m) => m.MyRsiView)),
  organizations: viewChunk(() => import('../community/OrganizationsView').then((m) => m.OrganizationsView)),
  guides: viewChunk(() => import('../community/StarterGuidesView').then((m) => m.StarterGuidesView)),
  market: viewChunk(() => import('../trading/MarketView').then((m) => m.MarketView)),
  'trade-routes': viewChunk(() => import('../trading/TradeRoutesView').then((m) => m.TradeRoutesView)),
  'player-marketplace': viewChunk(() => import('../trading/PlayerMarketplaceView').then((m) => m.PlayerMarketplaceView)),
  announcements: viewChunk(() => import('../news/ForumViews').then((m) => m.AnnouncementsView)),
  'patch-notes': viewChunk(() => import('../news/ForumViews').then((m) => m.PatchNotesView)),
  news: viewChunk(() => import('../news/NewsView').then((m) => m.NewsView)),
  status: viewChunk(() => import('../news/StatusView').then((m) => m.StatusView)),
  ships: viewChunk(() => import('../reference/ShipsView').then((m) => m.ShipsView)),
  components: viewChunk(() => import('../reference/ComponentsView').then((m) => m.ComponentsView)),
};

type LazyViewId = Exclude<ViewId, 'home'>;
type ChunkProps<C> = C extends ViewChunk<infer P> ? P & object : never;
// What App hands each view.
type ViewProps = { [K in LazyViewId]: ChunkProps<(typeof chunks)[K]> };
// Typed per id, so a view's chunk and its props are known to go together.
const views: { [K in LazyViewId]: ViewChunk<ViewProps[K]> } = chunks;

// Counts the page's page-wide refreshes in the browser-test build only.
function notePageRefresh(): void {
  if (import.meta.env.MODE !== 'fake-services') return;
  const counters = (window as { __keldraTest?: { pageRefreshes: number } }).__keldraTest ?? { pageRefreshes: 0 };
  counters.pageRefreshes += 1;
  (window as { __keldraTest?: { pageRefreshes: number } }).__keldraTest = counters;
}

export function App() {
  const [requestedView, setView] = useState<string>('home');
  const [settingsOpen, setSettingsOpen] = useState(false);
  const view: ViewId = resolveViewId(requestedView);
  const viewRef = useRef<HTMLElement>(null);
  const onViewShown = useOpenViewsAtTop(view, viewRef);
  const lazy = <K extends LazyViewId,>(id: K, props: ViewProps[K]) => (
    <LazyView<ViewProps[K]> chunk={views[id]} props={props} onShown={onViewShown} />
  );

  // Page-wide data hooks, mounted once at start whatever the view, always in
  // the same order.
  const settingsState = useSettings();
  const { settings } = settingsState;
  const updater = useUpdater(settings.notificationsEnabled && settings.notifyAppUpdates);
  const announcements = useAnnouncements(settings.contentRefreshMinutes);
  const serviceStatus = useServiceStatus(settings.statusRefreshMinutes);
  const patchNotes = usePatchNotes(settings.contentRefreshMinutes);
  const news = useNews(settings.contentRefreshMinutes);
  const ships = useShips();
  const components = useComponents();
  const tradeMarket = useTradeMarket();
  const gameplay = useGameplayStatus();
  const feedSnapshots = {
    announcements: announcements.snapshot,
    status: serviceStatus.snapshot,
    patchNotes: patchNotes.snapshot,
    news: news.snapshot,
  };
  const unread = useUnreadUpdates(feedSnapshots);
  useUpdateNotifier({ settings, ...feedSnapshots });

  const refreshAll = async () => {
    notePageRefresh();
    await refreshTogether([
      announcements.refresh,
      serviceStatus.refresh,
      patchNotes.refresh,
      news.refresh,
      ships.refresh,
      components.refresh,
      tradeMarket.refresh,
      gameplay.refresh,
    ]);
  };
  usePageWideRefresh(refreshAll);
  useNotificationClicks(setView);

  const currentStatus = serviceStatus.snapshot?.currentStatus ?? null;
  const statusLevel = currentStatus?.level ?? 'unknown';
  const statusMessage = currentStatus?.message ?? statusLevelLabel(statusLevel) ?? '';
  const isMonitoring = gameplay.status?.monitoring ?? false;
  const marketPrices = tradeMarket.snapshot?.prices;
  const marketCommodityCount = useMemo(() => distinctCommodityCount(marketPrices ?? []), [marketPrices]);

  // The unread tracker's two callbacks, bound to a feed's key.
  const readMarks = (feed: FeedKey) => ({
    isUnread: (id: string) => unread.isUnread(feed, id),
    onRead: (id: string) => unread.markRead(feed, id),
  });

  // The hook whose state the feed frame shows around each feed view.
  const feedStates: Record<FeedViewId, FeedState> = {
    announcements,
    status: serviceStatus,
    'patch-notes': patchNotes,
    news,
    ships,
    components,
  };
  // The Market view's props; the planner names the loading flag and the error its own way.
  const market = {
    snapshot: tradeMarket.snapshot,
    isLoading: tradeMarket.isLoading,
    error: tradeMarket.error,
    usingCache: tradeMarket.usingCache,
    onRefresh: () => void tradeMarket.refresh(),
  };
  const { isLoading: marketLoading, error: marketError, ...marketShared } = market;

  const viewProps: ViewProps = {
    gameplay: { overview: gameplay.status },
    blueprints: {},
    'my-rsi': {},
    organizations: {},
    guides: {},
    market,
    'trade-routes': {
      ...marketShared,
      marketLoading,
      marketError,
      ships: ships.snapshot?.ships ?? noShips,
      shipsLoading: ships.isLoading,
    },
    'player-marketplace': {},
    announcements: { ...announcements, ...readMarks('announcements') },
    status: { snapshot: serviceStatus.snapshot, isLoading: serviceStatus.isLoading, ...readMarks('status') },
    'patch-notes': { ...patchNotes, ...readMarks('patch-notes') },
    news: { ...news, ...readMarks('news') },
    ships: { snapshot: ships.snapshot, isLoading: ships.isLoading },
    components: { snapshot: components.snapshot, isLoading: components.isLoading },
  };

  let content: ReactNode;
  if (view === 'home') {
    content = (
      <CategoriesView
        announcementsCount={announcements.snapshot?.announcements.length ?? 0}
        newsCount={news.snapshot?.articles.length ?? 0}
        patchNotesCount={patchNotes.snapshot?.notes.length ?? 0}
        shipCount={ships.snapshot?.ships.length ?? 0}
        componentCount={components.snapshot?.components.length ?? 0}
        tradeRouteCount={marketPrices?.length ?? 0}
        marketCommodityCount={marketCommodityCount}
        sessionCount={gameplay.status?.indexedSessions ?? 0}
        isTracking={isMonitoring}
        statusMessage={statusMessage}
        statusLevel={statusLevel}
        announcementsUnreadCount={unread.counts.announcements}
        newsUnreadCount={unread.counts.news}
        patchNotesUnreadCount={unread.counts.patchNotes}
        statusUnreadCount={unread.counts.status}
        onSelect={setView}
      />
    );
  } else if (isFeedView(view)) {
    content = (
      <FeedFrame feed={view} state={feedStates[view]}>
        {lazy(view, viewProps[view])}
      </FeedFrame>
    );
  } else {
    content = lazy(view, viewProps[view]);
  }

  return (
    <div className="app-shell" data-view={view}>
      <nav className="app-utility-nav" aria-label="Account and application controls">
        <button
          type="button"
          className={view === 'my-rsi' ? 'home-button home-button--active' : 'home-button'}
          aria-current={view === 'my-rsi' ? 'page' : undefined}
          onClick={() => setView('my-rsi')}
        >
          <User size={18} aria-hidden />
          My RSI
        </button>
        <button
          type="button"
          className="icon-button"
          aria-label="Open settings"
          title="Settings"
          onClick={() => setSettingsOpen(true)}
        >
          <Settings size={18} aria-hidden />
        </button>
      </nav>
      <StatusHero
        showHomeButton={view !== 'home'}
        onHome={() => setView('home')}
        pill={<StatusPill view={view} statusLevel={statusLevel} statusMessage={statusMessage} isMonitoring={isMonitoring} />}
      />
      <UpdateBanner state={updater.state} onInstall={() => void updater.installUpdate()} onDismiss={updater.dismissUpdate} />
      <main className="app-view" ref={viewRef}>
        {content}
      </main>
      <CommunityFooter />
      {settingsOpen && (
        <SettingsDialog
          settings={settings}
          notificationPermission={settingsState.notificationPermission}
          error={settingsState.error}
          onClose={() => setSettingsOpen(false)}
          onUpdate={settingsState.updateSettings}
          onSetNotifications={(enabled) => void settingsState.setNotificationsEnabled(enabled)}
          onSetLaunchAtStartup={(enabled) => void settingsState.setLaunchAtStartup(enabled)}
          onTestNotification={() => void settingsState.sendTestNotification()}
          updater={updater.state}
          onCheckForUpdates={() => void updater.checkForUpdates(true)}
          onInstallUpdate={() => void updater.installUpdate()}
        />
      )}
    </div>
  );
}
