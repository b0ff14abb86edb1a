// The home page's cards as the tests walk them: the card's title, the view id
// it opens, and the hero pill that view shows before any data has arrived.
export const homeCards: readonly [title: string, view: string, pill: string][] = [
  ['Announcements', 'announcements', 'Official Announcements'],
  ['News', 'news', 'Latest RSI News'],
  ['Patch Notes', 'patch-notes', 'Official Patch Notes'],
  ['Server Status', 'status', 'Status Unknown'],
  ['Starter Guides', 'guides', 'Starter Guides'],
  ['Ships', 'ships', 'Ship Database'],
  ['Ship Components', 'components', 'Component Database'],
  ['Organizations', 'organizations', 'Organization Directory'],
  ['Blueprints', 'blueprints', 'Blueprints'],
  ['Market', 'market', 'Commodity Market'],
  ['Player Marketplace', 'player-marketplace', 'Player Marketplace'],
  ['Trade Routes', 'trade-routes', 'Trade Route Planner'],
  ['Live Sessions', 'gameplay', 'Log Tracker'],
];
