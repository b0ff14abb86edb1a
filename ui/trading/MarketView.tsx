import { useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { ArrowDown, ArrowUp, ArrowUpDown, ChevronDown, PackageSearch, RefreshCw, Search, Store } from 'lucide-react';
import { normalizeLocationName } from '../frame/locationNames';
import { occurrenceKeys } from '../frame/outsideData';
import { usePersistedState, useResetOnChange } from '../frame/persistedState';
import { formatCount } from './marketFormat';
import { ChoiceOptions } from './ChoiceSelect';
import { type Choice, withChosen } from './filterChoices';
import { MarketNotices } from './MarketNotices';
import { MarketRow } from './MarketRow';
import {
  distinctCommodityCount,
  locationOptions,
  marketAvailabilities,
  marketRows,
  marketSortKeys,
  startingDirection,
  type MarketAvailability,
  type MarketSortKey,
  type SortDirection,
} from './marketRows';
import type { TradeMarketSnapshot } from './tradeMarketClient';

export interface MarketViewProps {
  snapshot: TradeMarketSnapshot | null;
  isLoading: boolean;
  error: string | null;
  usingCache: boolean;
  onRefresh: () => void;
}

const pageSize = 75;

const availabilityLabels: Readonly<Record<MarketAvailability, string>> = {
  all: 'Buy or sell',
  buy: 'Available to buy',
  sell: 'Accepted for sale',
  both: 'Both buy and sell',
};

// The sortable columns between the plain ones, in header order.
const sortLabels: Readonly<Record<MarketSortKey, string>> = {
  commodity: 'Commodity',
  buy: 'Buy price',
  sell: 'Sell price',
  supply: 'Supply',
  demand: 'Demand',
  updated: 'Updated',
};

// A stored value from another version that is not one of the choices reads as the default.
function oneOf<T extends string>(value: string, choices: readonly T[], fallback: T): T {
  return (choices as readonly string[]).includes(value) ? (value as T) : fallback;
}

interface SortHeaderProps {
  column: MarketSortKey;
  sort: MarketSortKey;
  direction: SortDirection;
  onSort: (column: MarketSortKey) => void;
}

function SortHeader({ column, sort, direction, onSort }: SortHeaderProps) {
  const active = column === sort;
  const Arrow = !active ? ArrowUpDown : direction === 'asc' ? ArrowUp : ArrowDown;
  return (
    <div role="columnheader" aria-sort={active ? (direction === 'asc' ? 'ascending' : 'descending') : 'none'}>
      <button
        type="button"
        className={active ? 'market-sort market-sort--active' : 'market-sort'}
        onClick={() => onSort(column)}
      >
        {sortLabels[column]}
        <Arrow size={14} aria-hidden />
      </button>
    </div>
  );
}

interface FilterSelectProps {
  caption: string;
  value: string;
  onChange: (value: string) => void;
  options: readonly Choice[];
}

function FilterSelect({ caption, value, onChange, options }: FilterSelectProps) {
  return (
    <label className="market-filter">
      <span className="market-filter__caption">{caption}</span>
      <select value={value} onChange={(event) => onChange(event.target.value)}>
        <ChoiceOptions options={options} />
      </select>
    </label>
  );
}

// The price browser: filters, a sortable table of price reports in pages of
// 75, and a detail panel per row.
export function MarketView({ snapshot, isLoading, error, usingCache, onRefresh }: MarketViewProps) {
  const [query, setQuery] = usePersistedState('market.query', '');
  const [system, setSystem] = usePersistedState('market.system', '');
  const [storedLocation, setLocation] = usePersistedState('market.location', '');
  const [storedAvailability, setAvailability] = usePersistedState('market.availability', 'all');
  const [storedSort, setSort] = usePersistedState('market.sort', 'commodity');
  const [storedDirection, setDirection] = usePersistedState('market.direction', 'asc');
  const [storedCount, setVisibleCount] = usePersistedState('market.visible-count', pageSize);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());

  const location = normalizeLocationName(storedLocation);
  const availability = oneOf(storedAvailability, marketAvailabilities, 'all');
  const sort = oneOf(storedSort, marketSortKeys, 'commodity');
  const direction = oneOf<SortDirection>(storedDirection, ['asc', 'desc'], 'asc');
  const visibleCount = storedCount >= 1 ? Math.floor(storedCount) : pageSize;

  // A location stored in an older, unnormalised form is stored again in its
  // current form (the rows already use that).
  useEffect(() => {
    if (location !== storedLocation) setLocation(location);
  }, [location, storedLocation, setLocation]);

  useResetOnChange(() => setVisibleCount(pageSize), [query, system, location, availability, sort, direction]);

  // The fields paint at once; the rows follow with the newest filters.
  const filters = useDeferredValue(
    useMemo(
      () => ({ query, system, location, availability, sort, direction }),
      [query, system, location, availability, sort, direction],
    ),
  );
  const rows = useMemo(() => (snapshot ? marketRows(snapshot, filters) : []), [snapshot, filters]);
  const commodityCount = useMemo(() => distinctCommodityCount(rows.map((row) => row.price)), [rows]);
  const locations = useMemo(() => (snapshot ? locationOptions(snapshot.terminals, system) : []), [snapshot, system]);

  const systemChoices = useMemo(
    () =>
      withChosen(
        [['', 'All systems'], ...(snapshot?.systems ?? []).map((s): [string, string] => [String(s.id), s.name])],
        system,
        `System ${system}`,
      ),
    [snapshot, system],
  );
  const locationChoices = useMemo(
    () => withChosen([['', 'All locations'], ...locations.map((l): [string, string] => [l, l])], location, location),
    [locations, location],
  );

  const visible = rows.slice(0, visibleCount);
  const keys = occurrenceKeys(visible.map((row) => row.id));

  const chooseSort = useCallback(
    (column: MarketSortKey) => {
      if (column === sort) setDirection(direction === 'asc' ? 'desc' : 'asc');
      else {
        setSort(column);
        setDirection(startingDirection[column]);
      }
    },
    [sort, direction, setSort, setDirection],
  );
  const toggle = useCallback((rowKey: string) => {
    setExpanded((open) => {
      const next = new Set(open);
      if (!next.delete(rowKey)) next.add(rowKey);
      return next;
    });
  }, []);

  const sortHeader = (column: MarketSortKey) => (
    <SortHeader column={column} sort={sort} direction={direction} onSort={chooseSort} />
  );

  return (
    <section className="market-browser">
      <div className="section-heading market-heading">
        <div>
          <p className="eyebrow">Commodity Exchange</p>
          <h2>Market</h2>
        </div>
        <p>Browse current commodity prices, stock, demand, locations, and cargo services reported by UEX.</p>
      </div>

      <div className="market-filters" role="group" aria-label="Market filters">
        <label className="market-search">
          <Search size={18} aria-hidden />
          <input
            type="search"
            value={query}
            placeholder="Search commodities"
            aria-label="Search commodities"
            onChange={(event) => setQuery(event.target.value)}
          />
        </label>
        <FilterSelect
          caption="System"
          value={system}
          options={systemChoices}
          onChange={(value) => {
            setSystem(value);
            setLocation('');
          }}
        />
        <FilterSelect caption="Location" value={location} options={locationChoices} onChange={setLocation} />
        <FilterSelect
          caption="Availability"
          value={availability}
          options={marketAvailabilities.map((value) => [value, availabilityLabels[value]] as const)}
          onChange={setAvailability}
        />
      </div>

      <MarketNotices
        error={error}
        usingCache={usingCache}
        loadingFirst={isLoading && !snapshot}
        loadingLine="Fetching live prices, stock, demand, locations, and terminal capabilities."
      />

      {snapshot && (
        <div className="market-results">
          <div className="market-summary">
            <Store size={20} aria-hidden />
            <span className="market-summary__count">{`${formatCount(rows.length)} market listings`}</span>
            <span className="market-summary__count">{`${formatCount(commodityCount)} commodities`}</span>
            <button type="button" className="refresh-button" disabled={isLoading} onClick={onRefresh}>
              <RefreshCw size={16} className={isLoading ? 'spin' : undefined} aria-hidden /> Refresh markets
            </button>
          </div>
          {rows.length > 0 ? (
            <div className="market-table" role="table" aria-label="Commodity market listings">
              <div className="market-table__header" role="row">
                {sortHeader('commodity')}
                <div role="columnheader">Terminal and location</div>
                <div role="columnheader">System</div>
                {sortHeader('buy')}
                {sortHeader('sell')}
                {sortHeader('supply')}
                {sortHeader('demand')}
                {sortHeader('updated')}
                <div role="columnheader" aria-label="Details" />
              </div>
              {visible.map((listing, index) => (
                <MarketRow
                  key={keys[index]}
                  rowKey={keys[index]}
                  listing={listing}
                  expanded={expanded.has(keys[index])}
                  onToggle={toggle}
                />
              ))}
            </div>
          ) : (
            <div className="trade-empty">
              <PackageSearch size={28} aria-hidden />
              <strong>No market listings match these filters</strong>
              <p>Try another commodity name, location, system, or availability option.</p>
            </div>
          )}
          {rows.length > visible.length && (
            <div className="load-more">
              <button type="button" onClick={() => setVisibleCount(visibleCount + pageSize)}>
                <ChevronDown size={16} aria-hidden />
                <span>Show more listings</span>
              </button>
            </div>
          )}
        </div>
      )}
    </section>
  );
}
