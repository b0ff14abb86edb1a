import {
  Activity,
  BookOpen,
  Building2,
  CircuitBoard,
  LayoutGrid,
  Megaphone,
  Newspaper,
  Radio,
  Rocket,
  Route,
  ScrollText,
  Store,
  User,
  type LucideIcon,
} from 'lucide-react';
import type { ViewId } from './viewIds';

// Each view's icon, shared by its home-page card and its hero pill.
export const viewIcons: Readonly<Record<ViewId, LucideIcon>> = {
  home: LayoutGrid,
  announcements: Megaphone,
  news: Radio,
  'patch-notes': Newspaper,
  status: Activity,
  guides: BookOpen,
  ships: Rocket,
  components: CircuitBoard,
  organizations: Building2,
  blueprints: ScrollText,
  market: Store,
  'player-marketplace': Store,
  'trade-routes': Route,
  gameplay: ScrollText,
  'my-rsi': User,
};
