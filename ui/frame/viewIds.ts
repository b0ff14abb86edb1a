// Every view of the page. The current one lives in memory only: each start opens "home".
export const viewIds = [
  'home',
  'gameplay',
  'ships',
  'components',
  'blueprints',
  'market',
  'player-marketplace',
  'trade-routes',
  'announcements',
  'news',
  'patch-notes',
  'status',
  'guides',
  'organizations',
  'my-rsi',
] as const;

export type ViewId = (typeof viewIds)[number];

// The views shown inside the feed frame.
export const feedViewIds = ['announcements', 'status', 'patch-notes', 'ships', 'components', 'news'] as const satisfies readonly ViewId[];

export type FeedViewId = (typeof feedViewIds)[number];

// Any id the page does not know is shown as "news".
export function resolveViewId(id: string): ViewId {
  return (viewIds as readonly string[]).includes(id) ? (id as ViewId) : 'news';
}

export function isFeedView(id: ViewId): id is FeedViewId {
  return (feedViewIds as readonly string[]).includes(id);
}
