import { memo } from 'react';
import { ArrowRight, Box, Ruler, Users } from 'lucide-react';
import { crewText, formatShipNumber, priceText } from './shipFilters';
import { ShipPicture } from './ShipPicture';
import type { Ship } from './shipsClient';

interface ShipCardProps {
  ship: Ship;
  onOpen: (ship: Ship) => void;
}

// Drawn again only for another record: the list passes a stable onOpen.
export const ShipCard = memo(function ShipCard({ ship, onOpen }: ShipCardProps) {
  return (
    <button type="button" className="ship-card" onClick={() => onOpen(ship)}>
      <ShipPicture ship={ship} />
      <span className="ship-card__body">
        <span className="ship-card__badges">
          <span className="ship-badge">{ship.kind}</span>
          {ship.isConcept ? (
            <span className="ship-badge ship-badge--concept">Concept</span>
          ) : (
            <span className="ship-badge ship-badge--ready">Flight Ready</span>
          )}
        </span>
        <strong className="ship-card__name">{ship.name}</strong>
        <span className="ship-card__maker">{ship.manufacturer}</span>
        <span className="ship-card__stats">
          <span>
            <Users size={15} aria-hidden />
            {crewText(ship.crewMin, ship.crewMax)}
          </span>
          <span>
            <Box size={15} aria-hidden />
            {`${formatShipNumber(ship.cargoCapacity)} SCU`}
          </span>
          <span>
            <Ruler size={15} aria-hidden />
            {`${formatShipNumber(ship.length)} m`}
          </span>
        </span>
        <span className="ship-card__price">
          <ArrowRight size={15} aria-hidden />
          {priceText(ship)}
        </span>
      </span>
    </button>
  );
});
