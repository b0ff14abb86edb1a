import { ArrowRight, type LucideIcon } from 'lucide-react';
import { memo } from 'react';
import { viewIcons } from './viewIcons';
import type { ViewId } from './viewIds';

export interface CategoriesViewProps {
  announcementsCount: number;
  newsCount: number;
  patchNotesCount: number;
  shipCount: number;
  componentCount: number;
  tradeRouteCount: number;
  marketCommodityCount: number;
  sessionCount: number;
  isTracking: boolean;
  statusMessage: string;
  statusLevel: string;
  announcementsUnreadCount: number;
  newsUnreadCount: number;
  patchNotesUnreadCount: number;
  statusUnreadCount: number;
  onSelect: (view: ViewId) => void;
}

interface CategoryCardProps {
  title: string;
  description: string;
  meta: string;
  metaLevel?: string;
  icon: LucideIcon;
  unreadCount?: number;
  onClick: () => void;
}

function unreadText(count: number): string {
  return `${count} unread update${count === 1 ? '' : 's'}`;
}

// The home page's meta dot shows maintenance in the degraded yellow.
function metaLevelClass(level: string): string {
  return ['operational', 'degraded', 'outage', 'maintenance'].includes(level) ? level : 'unknown';
}

export function CategoryCard({ title, description, meta, metaLevel, icon: Icon, unreadCount = 0, onClick }: CategoryCardProps) {
  const hasUnread = unreadCount > 0;
  const metaClass = metaLevel ? ` category-card__meta--${metaLevelClass(metaLevel)}` : '';
  return (
    <button
      type="button"
      className="category-card"
      onClick={onClick}
      aria-label={hasUnread ? `${title}, ${unreadText(unreadCount)}` : title}
    >
      {hasUnread && <span className="category-card__unread" aria-hidden title={unreadText(unreadCount)} />}
      <span className="category-card__icon" aria-hidden>
        <Icon size={24} />
      </span>
      <span className="category-card__content">
        <strong>{title}</strong>
        <span>{description}</span>
      </span>
      <span className="category-card__footer">
        <span className={`category-card__meta${metaClass}`}>
          {metaLevel && <span className="category-card__meta-dot" aria-hidden />}
          <span className="category-card__meta-text">{meta}</span>
        </span>
        <ArrowRight className="category-card__arrow" size={18} aria-hidden />
      </span>
    </button>
  );
}

function counted(count: number, words: string, fallback: string): string {
  return count > 0 ? `${count} ${words}` : fallback;
}

interface CardSpec extends Omit<CategoryCardProps, 'onClick' | 'icon'> {
  opens: ViewId;
}

interface GroupSpec {
  id: string;
  title: string;
  cards: CardSpec[];
}

function groups(p: CategoriesViewProps): GroupSpec[] {
  const sessionMeta =
    p.sessionCount > 0 ? `${p.sessionCount} captured sessions` : p.isTracking ? 'Monitoring Game.log' : 'Local log tracking';
  return [
    {
      id: 'category-updates',
      title: 'Updates',
      cards: [
        {
          title: 'Announcements',
          description: 'Official Star Citizen announcements, service changes, events, policies, and major releases.',
          meta: counted(p.announcementsCount, 'recent posts', 'Official Spectrum posts'),
          unreadCount: p.announcementsUnreadCount,
          opens: 'announcements',
        },
        {
          title: 'News',
          description: 'Comm-Link announcements, weekly updates, events, videos, and development reports.',
          meta: counted(p.newsCount, 'recent articles', 'Official RSI Comm-Link'),
          unreadCount: p.newsUnreadCount,
          opens: 'news',
        },
        {
          title: 'Patch Notes',
          description: 'The latest LIVE, PTU, hotfix, and release notes from the official Spectrum forum.',
          meta: counted(p.patchNotesCount, 'recent posts', 'Official Spectrum posts'),
          unreadCount: p.patchNotesUnreadCount,
          opens: 'patch-notes',
        },
        {
          title: 'Server Status',
          description: 'Current service health and incident updates for the RSI platform and game services.',
          meta: p.statusMessage,
          metaLevel: p.statusLevel,
          unreadCount: p.statusUnreadCount,
          opens: 'status',
        },
      ],
    },
    {
      id: 'category-reference',
      title: 'Reference',
      cards: [
        {
          title: 'Starter Guides',
          description: 'Official RSI beginner guides, illustrated tutorials, and videos.',
          meta: 'RSI Knowledge Base',
          opens: 'guides',
        },
        {
          title: 'Ships',
          description: 'Browse ship specifications, roles, cargo capacity, and in-game purchase or rental locations.',
          meta: counted(p.shipCount, 'ships and vehicles', 'UEX and Wiki data'),
          opens: 'ships',
        },
        {
          title: 'Ship Components',
          description: 'Compare ship systems, weapons, utility equipment, specifications, and in-game shop prices.',
          meta: counted(p.componentCount, 'components', 'UEX and Wiki data'),
          opens: 'components',
        },
        {
          title: 'Organizations',
          description: 'Search public RSI organizations, review their profiles, and browse visible members, ranks, and roles.',
          meta: 'Public RSI directory',
          opens: 'organizations',
        },
        {
          title: 'Blueprints',
          description: 'Browse crafting recipes, required materials, quality effects, and known acquisition missions.',
          meta: 'Star Citizen Wiki',
          opens: 'blueprints',
        },
      ],
    },
    {
      id: 'category-trading',
      title: 'Trading Tools',
      cards: [
        {
          title: 'Market',
          description: 'Browse commodity prices, stock, demand, locations, container sizes, and cargo services.',
          meta: counted(p.marketCommodityCount, 'commodities', 'Live UEX market data'),
          opens: 'market',
        },
        {
          title: 'Player Marketplace',
          description: 'Player-listed items, seller asking prices, available stock, and pickup locations.',
          meta: 'UEX player listings',
          opens: 'player-marketplace',
        },
        {
          title: 'Trade Routes',
          description: 'Plan commodity runs by ship, budget, system, terminals, cargo handling, and expected profit.',
          meta: p.tradeRouteCount > 0 ? `${p.tradeRouteCount.toLocaleString()} market reports` : 'Live UEX market data',
          opens: 'trade-routes',
        },
      ],
    },
    {
      id: 'category-tools',
      title: 'Tools',
      cards: [
        {
          title: 'Live Sessions',
          description:
            'Capture gameplay events from Game.log and review live activity, session history, and combined totals.',
          meta: sessionMeta,
          opens: 'gameplay',
        },
      ],
    },
  ];
}

// The home page: thirteen cards in four groups leading to every other view.
// The page-wide data hooks answer one by one at start; the cards redraw only
// when what they show changed.
export const CategoriesView = memo(function CategoriesView(props: CategoriesViewProps) {
  return (
    <section className="category-section">
      <div className="section-heading category-heading">
        <div>
          <p className="eyebrow">Browse</p>
          <h2>Categories</h2>
        </div>
      </div>
      {groups(props).map((group) => (
        <section key={group.id} className="category-group" aria-labelledby={group.id}>
          <h3 id={group.id}>{group.title}</h3>
          <div className="category-grid">
            {group.cards.map(({ opens, ...card }) => (
              <CategoryCard key={opens} {...card} icon={viewIcons[opens]} onClick={() => props.onSelect(opens)} />
            ))}
          </div>
        </section>
      ))}
    </section>
  );
});
