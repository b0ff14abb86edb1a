import { Activity, Box, ChevronRight, CircleCheck, Coins, History, MapPin, PackageOpen, ShoppingCart, type LucideIcon } from 'lucide-react';
import type { GameplayMetric, GameplaySnapshot, GameplaySummary } from './gameplayRecords';
import { formatCompact, formatCount } from './gameplayFormat';

interface Tile {
  metric: GameplayMetric;
  label: string;
  value: (summary: GameplaySummary) => string;
  // shown in smaller type after the value
  unit?: string;
  icon: LucideIcon;
  positive?: boolean;
}

// The summary's totalEvents and disconnects have no tile.
export const summaryTiles: readonly Tile[] = [
  { metric: 'sessions', label: 'Sessions', value: (s) => formatCount(s.totalSessions), icon: History },
  { metric: 'gameplayEvents', label: 'Gameplay events', value: (s) => formatCount(s.gameplayEvents), icon: Activity },
  { metric: 'creditsEarned', label: 'Credits earned', value: (s) => formatCompact(s.creditsEarned), unit: ' aUEC', icon: Coins, positive: true },
  { metric: 'creditsSpent', label: 'Credits spent', value: (s) => formatCompact(s.creditsSpent), unit: ' aUEC', icon: ShoppingCart },
  { metric: 'missionsCompleted', label: 'Missions complete', value: (s) => formatCount(s.missionsCompleted), icon: CircleCheck },
  { metric: 'purchases', label: 'Purchases', value: (s) => formatCount(s.purchases), icon: PackageOpen },
  { metric: 'cargoActions', label: 'Cargo actions', value: (s) => formatCount(s.cargoActions), icon: Box },
  { metric: 'locationsVisited', label: 'Known locations', value: (s) => formatCount(s.locationsVisited), icon: MapPin },
];

interface GameplaySummaryTilesProps {
  snapshot: GameplaySnapshot;
  activeMetric: GameplayMetric | null;
  onSelect: (metric: GameplayMetric) => void;
}

export function GameplaySummaryTiles({ snapshot, activeMetric, onSelect }: GameplaySummaryTilesProps) {
  return (
    <div className="gameplay-summary">
      {summaryTiles.map(({ metric, label, value, unit, icon: Icon, positive }) => {
        const active = metric === activeMetric;
        const classes = ['gameplay-stat', positive && 'gameplay-stat--positive', active && 'active'].filter(Boolean).join(' ');
        return (
          <button key={metric} type="button" className={classes} aria-pressed={active} onClick={() => onSelect(metric)}>
            <span className="gameplay-stat__icon" aria-hidden>
              <Icon size={20} />
            </span>
            <span className="gameplay-stat__text">
              <span className="gameplay-stat__label">{label}</span>
              <strong className="gameplay-stat__value">
                {value(snapshot.summary)}
                {unit && <small>{unit}</small>}
              </strong>
            </span>
            <ChevronRight className="gameplay-stat__chevron" size={18} aria-hidden />
          </button>
        );
      })}
    </div>
  );
}
