import {
  Box,
  CircleCheck,
  Crosshair,
  Gauge,
  MapPin,
  Radio,
  Rocket,
  Server,
  ShoppingCart,
  SquareTerminal,
  type LucideIcon,
} from 'lucide-react';

interface CategoryLook {
  icon: LucideIcon;
  colour: string;
}

const looks: Readonly<Record<string, CategoryLook>> = {
  Missions: { icon: CircleCheck, colour: '#58d99a' },
  Commerce: { icon: ShoppingCart, colour: '#e5c269' },
  Cargo: { icon: Box, colour: '#75b7e5' },
  Location: { icon: MapPin, colour: '#8dd2bd' },
  Vehicles: { icon: Rocket, colour: '#72d4ed' },
  Combat: { icon: Crosshair, colour: '#e77f76' },
  Connection: { icon: Server, colour: '#9eabdd' },
  Social: { icon: Radio, colour: '#c59ee3' },
  Diagnostics: { icon: Gauge, colour: '#d18d5f' },
};

const otherLook: CategoryLook = { icon: SquareTerminal, colour: '#63818f' };

// The icon and edge colour of an event's category.
export function categoryLook(category: string): CategoryLook {
  return Object.hasOwn(looks, category) ? looks[category] : otherLook;
}

// "gameplay-event--" and the category in lower case, other runs as hyphens.
export function categoryModifier(category: string): string {
  return `gameplay-event--${String(category).toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
}
