import type { ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';

// One figure cell of the detail dialogs ("ship-spec"): an icon, a small
// caption and the value.
export function FigureTile({ icon: Icon, label, value }: { icon: LucideIcon; label: string; value: ReactNode }) {
  return (
    <div className="ship-spec">
      <Icon size={18} aria-hidden />
      <span>{label}</span>
      <strong>{value}</strong>
    </div>
  );
}
