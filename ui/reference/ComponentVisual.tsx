import { useEffect, useState } from 'react';
import { Cpu, Crosshair, Fan, Radio, Rocket, Shield, Wrench, Zap, type LucideIcon } from 'lucide-react';
import { loadComponentPicture } from './componentPictures';
import type { ShipComponent } from './componentsClient';

export type ComponentGroup = 'weapons' | 'systems' | 'avionics' | 'propulsion' | 'utility';

const sectionGroups: Readonly<Record<string, ComponentGroup>> = {
  'Vehicle Weapons': 'weapons',
  Systems: 'systems',
  Avionics: 'avionics',
  Propulsion: 'propulsion',
};

function componentGroup(section: string): ComponentGroup {
  return Object.hasOwn(sectionGroups, section) ? sectionGroups[section] : 'utility';
}

// The first rule whose word the lower-cased category contains picks the icon.
const categoryIcons: readonly (readonly [words: readonly string[], icon: LucideIcon])[] = [
  [['cooler'], Fan],
  [['shield'], Shield],
  [['power'], Zap],
  [['quantum', 'jump'], Rocket],
  [['radar', 'blade'], Radio],
  [['gun', 'missile', 'turret', 'bomb', 'cannon'], Crosshair],
  [['mining', 'salvage', 'scraper', 'tractor', 'fuel', 'docking'], Wrench],
];

function categoryIcon(category: string): LucideIcon {
  const lower = category.toLowerCase();
  return categoryIcons.find(([words]) => words.some((word) => lower.includes(word)))?.[1] ?? Cpu;
}

interface ComponentVisualProps {
  component: Pick<ShipComponent, 'section' | 'category' | 'name'>;
  // A picture to show instead of the icon once it has loaded; cards pass none.
  imageUrl?: string | null;
}

// A 16:9 area tinted by the component's group: the picture when one is given
// and loads, else the category icon.
export function ComponentVisual({ component, imageUrl = null }: ComponentVisualProps) {
  // The picture is kept with its address, so one of an earlier address never shows.
  const [picture, setPicture] = useState<{ address: string; src: string } | null>(null);
  const [failed, setFailed] = useState<string | null>(null);

  useEffect(() => {
    if (!imageUrl) return;
    let current = true;
    loadComponentPicture(imageUrl).then(
      (src) => current && setPicture({ address: imageUrl, src }),
      () => current && setFailed(imageUrl),
    );
    return () => {
      current = false;
    };
  }, [imageUrl]);

  const Icon = categoryIcon(component.category);
  const shown = imageUrl && picture?.address === imageUrl && failed !== imageUrl ? picture.src : null;
  return (
    <span className={`component-card__visual component-card__visual--${componentGroup(component.section)}`}>
      {shown ? (
        <img src={shown} alt={component.name} onError={() => setFailed(imageUrl)} />
      ) : (
        <Icon size={52} aria-hidden />
      )}
    </span>
  );
}
