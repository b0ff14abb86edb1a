import { viewIcons } from './viewIcons';
import { statusLevelClass } from './format';
import type { ViewId } from './viewIds';

const pillLabels: Partial<Record<ViewId, string>> = {
  home: 'Categories',
  guides: 'Starter Guides',
  'player-marketplace': 'Player Marketplace',
  market: 'Commodity Market',
  'trade-routes': 'Trade Route Planner',
  blueprints: 'Blueprints',
  organizations: 'Organization Directory',
  announcements: 'Official Announcements',
  'patch-notes': 'Official Patch Notes',
  ships: 'Ship Database',
  components: 'Component Database',
  news: 'Latest RSI News',
};

interface StatusPillProps {
  view: ViewId;
  // The current service-status level and its message (the "status" view's pill).
  statusLevel: string;
  statusMessage: string;
  // The tracker's `monitoring` flag (the "gameplay" view's pill).
  isMonitoring: boolean;
}

// The hero's pill for the view shown; "my-rsi" has none.
export function StatusPill({ view, statusLevel, statusMessage, isMonitoring }: StatusPillProps) {
  if (view === 'my-rsi') return null;
  if (view === 'status') {
    const level = statusLevelClass(statusLevel);
    return (
      <span className={`status-pill status-pill--${level}`}>
        <span className={`level-dot level-dot--${level}`} aria-hidden />
        {statusMessage}
      </span>
    );
  }
  if (view === 'gameplay') {
    const Icon = viewIcons.gameplay;
    return (
      <span className={`status-pill ${isMonitoring ? 'status-pill--operational' : 'status-pill--unknown'}`}>
        <Icon size={18} aria-hidden />
        {isMonitoring ? 'Log Monitoring' : 'Log Tracker'}
      </span>
    );
  }
  const label = pillLabels[view];
  if (!label) return null;
  const Icon = viewIcons[view];
  return (
    <span className="status-pill">
      <Icon size={18} aria-hidden />
      {label}
    </span>
  );
}
