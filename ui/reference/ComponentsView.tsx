import { useDeferredValue, useMemo, useState } from 'react';
import { ArrowDown, Cpu } from 'lucide-react';
import { FilterSelect, ResetFiltersButton, SearchField, type FilterOption } from '../frame/FilterControls';
import { occurrenceKeys } from '../frame/outsideData';
import { usePersistedState, useResetOnChange } from '../frame/persistedState';
import { ComponentCard } from './ComponentCard';
import { ComponentDetailDialog } from './ComponentDetailDialog';
import {
  componentCategoryOptions,
  componentManufacturerOptions,
  componentSizeOptions,
  matchingComponents,
} from './componentFilters';
import type { ComponentSnapshot, ShipComponent } from './componentsClient';

export const componentsPageSize = 24;

const availabilityOptions: readonly FilterOption[] = [
  { value: 'all', label: 'Any availability' },
  { value: 'purchase', label: 'Buy in game' },
  { value: 'unlisted', label: 'Not sold in game' },
];

const sortOptions: readonly FilterOption[] = [
  { value: 'name', label: 'Name' },
  { value: 'manufacturer', label: 'Manufacturer' },
  { value: 'size', label: 'Component size' },
  { value: 'price', label: 'Lowest price' },
];

const noComponents: readonly ShipComponent[] = [];

const withAll = (allLabel: string, texts: readonly string[], label = (text: string) => text): FilterOption[] => [
  { value: 'all', label: allLabel },
  ...texts.map((text) => ({ value: text, label: label(text) })),
];

interface ComponentsViewProps {
  snapshot: ComponentSnapshot | null;
  isLoading: boolean;
}

export function ComponentsView({ snapshot, isLoading }: ComponentsViewProps) {
  const [search, setSearch] = usePersistedState('components.search', '');
  const [manufacturer, setManufacturer] = usePersistedState('components.manufacturer', 'all');
  const [category, setCategory] = usePersistedState('components.category', 'all');
  const [size, setSize] = usePersistedState('components.size', 'all');
  const [availability, setAvailability] = usePersistedState('components.availability', 'all');
  const [sort, setSort] = usePersistedState('components.sort', 'name');
  const [visibleCount, setVisibleCount] = usePersistedState('components.visible-count', componentsPageSize);
  // The dialog shows the chosen record itself, so a refresh of the list leaves
  // it on the component it was opened with.
  const [chosen, choose] = useState<ShipComponent | null>(null);
  useResetOnChange(() => setVisibleCount(componentsPageSize), [search, manufacturer, category, size, availability, sort]);

  const components = snapshot?.components ?? noComponents;
  // The fields paint at once; the cards follow with the newest filters.
  const filters = useDeferredValue(
    useMemo(() => ({ search, manufacturer, category, size, availability, sort }), [search, manufacturer, category, size, availability, sort]),
  );
  const matching = useMemo(() => matchingComponents(components, filters), [components, filters]);
  const manufacturers = useMemo(() => withAll('All manufacturers', componentManufacturerOptions(components)), [components]);
  const categories = useMemo(() => withAll('All categories', componentCategoryOptions(components)), [components]);
  const sizes = useMemo(
    () => withAll('All sizes', componentSizeOptions(components), (text) => `Size ${text}`),
    [components],
  );
  const shown = matching.slice(0, visibleCount);
  const keys = occurrenceKeys(shown.map((component) => component.id));

  const reset = () => {
    setSearch('');
    setManufacturer('all');
    setCategory('all');
    setSize('all');
    setAvailability('all');
    setSort('name');
  };

  return (
    <div className="ships-section components-section">
      <div className="section-heading ships-heading">
        <div>
          <p className="eyebrow">Equipment Database</p>
          <h2>Ship Components</h2>
        </div>
        <p>{`${matching.length} of ${components.length} components`}</p>
      </div>

      <div className="ship-filters" role="group" aria-label="Component filters">
        <SearchField placeholder="Search components" value={search} onChange={setSearch} />
        <FilterSelect caption="Manufacturer" value={manufacturer} options={manufacturers} onChange={setManufacturer} />
        <FilterSelect caption="Category" value={category} options={categories} onChange={setCategory} />
        <FilterSelect caption="Size" value={size} options={sizes} onChange={setSize} />
        <FilterSelect caption="Availability" value={availability} options={availabilityOptions} onChange={setAvailability} />
        <FilterSelect caption="Sort" value={sort} options={sortOptions} onChange={setSort} />
        <ResetFiltersButton onClick={reset} />
      </div>

      <div className="ship-grid component-grid">
        {shown.map((component, index) => (
          <ComponentCard key={keys[index]} component={component} onOpen={choose} />
        ))}
      </div>

      {matching.length > shown.length && (
        <div className="load-more">
          <button type="button" onClick={() => setVisibleCount((count) => count + componentsPageSize)}>
            <ArrowDown size={16} aria-hidden />
            <span>Load more components</span>
          </button>
        </div>
      )}

      {!isLoading && components.length > 0 && matching.length === 0 && (
        <div className="notice">
          <Cpu size={20} aria-hidden />
          <div>
            <strong>No matching components</strong>
            <p>Adjust or reset the current filters.</p>
          </div>
        </div>
      )}

      {chosen && <ComponentDetailDialog component={chosen} onClose={() => choose(null)} />}
    </div>
  );
}
