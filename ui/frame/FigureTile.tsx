import type { ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';
import { figureGridClass, figureTileClass } from './figureTiles';

// One figure cell of the detail dialogs: an icon, a small caption and the value.
export function FigureTile({ icon: Icon, label, value }: { icon: LucideIcon; label: string; value: ReactNode }) {
  return (
    <div className={figureTileClass}>
      <Icon size={18} aria-hidden />
      <span>{label}</span>
      <strong>{value}</strong>
    </div>
  );
}

// The grid a dialog section's tiles stand in.
export function FigureGrid({ children }: { children: ReactNode }) {
  return <div className={figureGridClass}>{children}</div>;
}
