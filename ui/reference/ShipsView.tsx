import { useDeferredValue, useMemo, useState } from 'react';
import { ArrowDown, Rocket } from 'lucide-react';
import { FilterSelect, ResetFiltersButton, SearchField, type FilterOption } from '../frame/FilterControls';
import { occurrenceKeys } from '../frame/outsideData';
import { usePersistedState, useResetOnChange } from '../frame/persistedState';
import { ShipCard } from './ShipCard';
import { ShipDetailDialog } from './ShipDetailDialog';
import { manufacturerOptions, matchingShips, roleOptions } from './shipFilters';
import type { Ship, ShipSnapshot } from './shipsClient';

export const shipsPageSize = 24;

const kindOptions: readonly FilterOption[] = [
  { value: 'all', label: 'Ships and ground' },
  { value: 'Ship', label: 'Ships' },
  { value: 'Ground Vehicle', label: 'Ground vehicles' },
];

const availabilityOptions: readonly FilterOption[] = [
  { value: 'all', label: 'Any availability' },
  { value: 'purchase', label: 'Buy in game' },
  { value: 'rental', label: 'Rent in game' },
  { value: 'flight-ready', label: 'Flight ready' },
  { value: 'concept', label: 'Concept' },
];

const sortOptions: readonly FilterOption[] = [
  { value: 'name', label: 'Name' },
  { value: 'manufacturer', label: 'Manufacturer' },
  { value: 'cargo', label: 'Cargo capacity' },
  { value: 'price', label: 'Lowest price' },
  { value: 'crew', label: 'Maximum crew' },
];

const noShips: readonly Ship[] = [];

const withAll = (allLabel: string, texts: readonly string[]): FilterOption[] => [
  { value: 'all', label: allLabel },
  ...texts.map((text) => ({ value: text, label: text })),
];

interface ShipsViewProps {
  snapshot: ShipSnapshot | null;
  isLoading: boolean;
}

export function ShipsView({ snapshot, isLoading }: ShipsViewProps) {
  const [search, setSearch] = usePersistedState('ships.search', '');
  const [manufacturer, setManufacturer] = usePersistedState('ships.manufacturer', 'all');
  const [role, setRole] = usePersistedState('ships.role', 'all');
  const [kind, setKind] = usePersistedState('ships.kind', 'all');
  const [availability, setAvailability] = usePersistedState('ships.availability', 'all');
  const [sort, setSort] = usePersistedState('ships.sort', 'name');
  const [visibleCount, setVisibleCount] = usePersistedState('ships.visible-count', shipsPageSize);
  // The detail dialog shows the chosen record itself, so a refresh of the list
  // leaves it on the vehicle it was opened with.
  const [chosen, chooseShip] = useState<Ship | null>(null);
  useResetOnChange(() => setVisibleCount(shipsPageSize), [search, manufacturer, role, kind, availability, sort]);

  const ships = snapshot?.ships ?? noShips;
  // The fields paint at once; the cards follow with the newest filters.
  const filters = useDeferredValue(
    useMemo(() => ({ search, manufacturer, role, kind, availability, sort }), [search, manufacturer, role, kind, availability, sort]),
  );
  const matching = useMemo(() => matchingShips(ships, filters), [ships, filters]);
  const manufacturers = useMemo(() => withAll('All manufacturers', manufacturerOptions(ships)), [ships]);
  const roles = useMemo(() => withAll('All roles', roleOptions(ships)), [ships]);
  const shown = matching.slice(0, visibleCount);
  const keys = occurrenceKeys(shown.map((ship) => ship.id));

  const reset = () => {
    setSearch('');
    setManufacturer('all');
    setRole('all');
    setKind('all');
    setAvailability('all');
    setSort('name');
  };

  return (
    <div className="ships-section">
      <div className="section-heading ships-heading">
        <div>
          <p className="eyebrow">Vehicle Database</p>
          <h2>Ships</h2>
        </div>
        <p>{`${matching.length} of ${ships.length} vehicles`}</p>
      </div>

      <div className="ship-filters" role="group" aria-label="Ship filters">
        <SearchField placeholder="Search ships" value={search} onChange={setSearch} />
        <FilterSelect caption="Manufacturer" value={manufacturer} options={manufacturers} onChange={setManufacturer} />
        <FilterSelect caption="Role" value={role} options={roles} onChange={setRole} />
        <FilterSelect caption="Type" value={kind} options={kindOptions} onChange={setKind} />
        <FilterSelect caption="Availability" value={availability} options={availabilityOptions} onChange={setAvailability} />
        <FilterSelect caption="Sort" value={sort} options={sortOptions} onChange={setSort} />
        <ResetFiltersButton onClick={reset} />
      </div>

      <div className="ship-grid">
        {shown.map((ship, index) => (
          <ShipCard key={keys[index]} ship={ship} onOpen={chooseShip} />
        ))}
      </div>

      {matching.length > shown.length && (
        <div className="load-more">
          <button type="button" onClick={() => setVisibleCount((count) => count + shipsPageSize)}>
            <ArrowDown size={16} aria-hidden />
            <span>Load more ships</span>
          </button>
        </div>
      )}

      {!isLoading && ships.length > 0 && matching.length === 0 && (
        <div className="notice">
          <Rocket size={20} aria-hidden />
          <div>
            <strong>No matching ships</strong>
            <p>Adjust or reset the current filters.</p>
          </div>
        </div>
      )}

      {chosen && <ShipDetailDialog ship={chosen} onClose={() => chooseShip(null)} />}
    </div>
  );
}
