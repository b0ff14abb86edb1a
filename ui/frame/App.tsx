import { useMemo, useRef, useState, type ReactNode } from 'react';
import { Settings, User } from 'lucide-react';
import { CategoriesView } from './CategoriesView';
import { CommunityFooter } from './CommunityFooter';
import { FeedFrame } from './FeedFrame';
import { statusLevelLabel } from './format';
import { refreshTogether, usePageWideRefresh } from './pageRefresh';
import { SettingsDialog } from './SettingsDialog';
import { StatusHero } from './StatusHero';
import { StatusPill } from './StatusPill';
import { UpdateBanner } from './UpdateBanner';
import { useSettings } from './useSettings';
import { useUpdater } from './useUpdater';
import { useOpenViewsAtTop } from './viewFocus';
import { isFeedView, resolveViewId, type ViewId } from './viewIds';
import { MyRsiView } from '../community/MyRsiView';
import { OrganizationsView } from '../community/OrganizationsView';
import { StarterGuidesView } from '../community/StarterGuidesView';
import { LiveSessionsView } from '../live-sessions/LiveSessionsView';
import { useGameplayStatus } from '../live-sessions/useGameplayStatus';
import { AnnouncementsView, PatchNotesView } from '../news/ForumViews';
import { NewsView } from '../news/NewsView';
import { StatusView } from '../news/StatusView';
import { useAnnouncements, usePatchNotes } from '../news/useForumFeeds';
import { useNews } from '../news/useNews';
import { useServiceStatus } from '../news/useServiceStatus';
import type { FeedKey } from '../news/unreadState';
import { useUnreadUpdates } from '../news/useUnreadUpdates';
import { useUpdateNotifier } from '../news/useUpdateNotifier';
import { BlueprintsView } from '../reference/BlueprintsView';
import { ComponentsView } from '../reference/ComponentsView';
import { ShipsView } from '../reference/ShipsView';
import { useComponents } from '../reference/useComponents';
import { useShips } from '../reference/useShips';
import { distinctCommodityCount } from '../trading/marketRows';
import { MarketView } from '../trading/MarketView';
import { TradeRoutesView } from '../trading/TradeRoutesView';
import { PlayerMarketplaceView } from '../trading/PlayerMarketplaceView';
import { useTradeMarket } from '../trading/useTradeMarket';

// One list for "no ship snapshot yet", so the planner's memos hold.
const noShips: readonly never[] = [];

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
  useOpenViewsAtTop(view, viewRef);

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

  const feedStates = { announcements, status: serviceStatus, 'patch-notes': patchNotes, news, ships, components };

  let content: ReactNode = null;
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
  } else if (view === 'gameplay') {
    content = <LiveSessionsView overview={gameplay.status} />;
  } else if (view === 'blueprints') {
    content = <BlueprintsView />;
  } else if (view === 'my-rsi') {
    content = <MyRsiView />;
  } else if (view === 'organizations') {
    content = <OrganizationsView />;
  } else if (view === 'market') {
    content = (
      <MarketView
        snapshot={tradeMarket.snapshot}
        isLoading={tradeMarket.isLoading}
        error={tradeMarket.error}
        usingCache={tradeMarket.usingCache}
        onRefresh={() => void tradeMarket.refresh()}
      />
    );
  } else if (view === 'trade-routes') {
    content = (
      <TradeRoutesView
        snapshot={tradeMarket.snapshot}
        marketLoading={tradeMarket.isLoading}
        marketError={tradeMarket.error}
        usingCache={tradeMarket.usingCache}
        onRefresh={() => void tradeMarket.refresh()}
        ships={ships.snapshot?.ships ?? noShips}
        shipsLoading={ships.isLoading}
      />
    );
  } else if (view === 'guides') {
    content = <StarterGuidesView />;
  } else if (view === 'player-marketplace') {
    content = <PlayerMarketplaceView />;
  } else if (isFeedView(view)) {
    content = (
      <FeedFrame feed={view} state={feedStates[view]}>
        {view === 'announcements' && <AnnouncementsView {...announcements} {...readMarks('announcements')} />}
        {view === 'status' && (
          <StatusView snapshot={serviceStatus.snapshot} isLoading={serviceStatus.isLoading} {...readMarks('status')} />
        )}
        {view === 'patch-notes' && <PatchNotesView {...patchNotes} {...readMarks('patch-notes')} />}
        {view === 'news' && <NewsView {...news} {...readMarks('news')} />}
        {view === 'ships' && <ShipsView snapshot={ships.snapshot} isLoading={ships.isLoading} />}
        {view === 'components' && <ComponentsView snapshot={components.snapshot} isLoading={components.isLoading} />}
      </FeedFrame>
    );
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
