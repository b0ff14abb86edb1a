import { memo } from 'react';
import { ArrowRight, Box, MapPin } from 'lucide-react';
import type { ShipComponent } from './componentsClient';
import { ComponentVisual } from './ComponentVisual';
import { formatShipPrice } from './shipFilters';

interface ComponentCardProps {
  component: ShipComponent;
  onOpen: (component: ShipComponent) => void;
}

function componentPriceText(component: ShipComponent): string {
  const cheapest = component.purchaseLocations[0];
  return cheapest ? `From ${formatShipPrice(cheapest.price)} aUEC` : 'Not sold in game';
}

// Drawn again only for another record: the list passes a stable onOpen.
export const ComponentCard = memo(function ComponentCard({ component, onOpen }: ComponentCardProps) {
  return (
    <button type="button" className="ship-card component-card" onClick={() => onOpen(component)}>
      <ComponentVisual component={component} />
      <span className="ship-card__body">
        <span className="ship-card__badges">
          <span className="ship-badge">{component.section}</span>
          <span className="ship-badge">{component.category}</span>
        </span>
        <strong className="ship-card__name">{component.name}</strong>
        <span className="ship-card__maker">{component.manufacturer}</span>
        <span className="ship-card__stats component-card__stats">
          <span>
            <Box size={15} aria-hidden />
            {`Size ${component.size}`}
          </span>
          <span>
            <MapPin size={15} aria-hidden />
            {`${component.purchaseLocations.length} shops`}
          </span>
        </span>
        <span className="ship-card__price">
          <ArrowRight size={15} aria-hidden />
          {componentPriceText(component)}
        </span>
      </span>
    </button>
  );
});
