import { useDeferredValue, useEffect, useId, useMemo, useRef, useState } from 'react';
import { Anchor, ChevronDown, PackageOpen, RefreshCw, Route, SlidersHorizontal } from 'lucide-react';
import { occurrenceKeys } from '../frame/outsideData';
import { hasPersistedState, usePersistedState, useResetOnChange } from '../frame/persistedState';
import { formatCount, shownAmount, storedAmount } from './marketFormat';
import { ChoiceSelect } from './ChoiceSelect';
import { RouteEndFields, useRouteEnd } from './RouteEndFields';
import type { Choice } from './filterChoices';
import { MarketNotices } from './MarketNotices';
import { TradeRouteCard } from './TradeRouteCard';
import type { MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';
import {
  cargoAccessProfiles,
  getCargoAccessProfile,
  readCriterion,
  tradeRouteSortKeys,
  type TradeRouteSort,
} from './tradeRouteRules';
import { rankTradeRoutes } from './tradeRouteSearch';

// The fields of the ship reference's `Ship` that the planner reads.
export interface TradeShip {
  id: number;
  name: string;
  kind: string;
  cargoCapacity: number;
  isConcept: boolean;
}

export interface TradeRoutesViewProps {
  snapshot: TradeMarketSnapshot | null;
  marketLoading: boolean;
  marketError: string | null;
  usingCache: boolean;
  onRefresh: () => void;
  ships: readonly TradeShip[];
  shipsLoading: boolean;
}

const pageSize = 40;

const sortLabels: Readonly<Record<TradeRouteSort, string>> = {
  profit: 'Total profit',
  roi: 'Return on investment',
  'unit-profit': 'Profit per SCU',
  cargo: 'Cargo moved',
};

const collator = new Intl.Collator();
const noTerminals: readonly MarketTerminal[] = [];

// Cargo ships that fly today, by name.
export function cargoShipChoices(ships: readonly TradeShip[]): TradeShip[] {
  return ships
    .filter((ship) => ship.kind === 'Ship' && ship.cargoCapacity > 0 && !ship.isConcept)
    .sort((a, b) => collator.compare(a.name, b.name));
}

function defaultShip(choices: readonly TradeShip[]): TradeShip {
  return choices.find((ship) => ship.name.toLowerCase().includes('freelancer max')) ?? choices[0];
}

// The route planner: ship, funds and places in, ranked one-leg routes out.
export function TradeRoutesView({
  snapshot,
  marketLoading,
  marketError,
  usingCache,
  onRefresh,
  ships,
  shipsLoading,
}: TradeRoutesViewProps) {
  // Read before this visit stores its own defaults.
  const [firstVisit] = useState(
    () => !hasPersistedState('trade-routes.origin-system') && !hasPersistedState('trade-routes.destination-system'),
  );
  const [shipId, setShipId] = usePersistedState('trade-routes.ship', '');
  const [funds, setFunds] = usePersistedState('trade-routes.funds', '');
  const origin = useRouteEnd('origin');
  const destination = useRouteEnd('destination');
  const [autoloadOnly, setAutoloadOnly] = usePersistedState('trade-routes.autoload-only', false);
  const [storedSort, setSort] = usePersistedState('trade-routes.sort', 'profit');
  const [storedCount, setVisibleCount] = usePersistedState('trade-routes.visible-count', pageSize);
  // the text being typed; while none, the kept amount shows grouped
  const [typedFunds, setTypedFunds] = useState<string | null>(null);
  const fundsId = useId();
  const sortId = useId();

  const sort: TradeRouteSort = (tradeRouteSortKeys as readonly string[]).includes(storedSort)
    ? (storedSort as TradeRouteSort)
    : 'profit';
  const visibleCount = storedCount >= 1 ? Math.floor(storedCount) : pageSize;

  const choices = useMemo(() => cargoShipChoices(ships), [ships]);
  const ship = choices.find((choice) => String(choice.id) === shipId) ?? null;
  const profile = getCargoAccessProfile(ship);

  useEffect(() => {
    if (choices.length > 0 && !choices.some((choice) => String(choice.id) === shipId)) {
      setShipId(String(defaultShip(choices).id));
    }
  }, [choices, shipId, setShipId]);

  // On the very first visit both systems start at Stanton, once a snapshot is there.
  const systemsDefaulted = useRef(!firstVisit);
  const { setSystem: setOriginSystem } = origin;
  const { setSystem: setDestinationSystem } = destination;
  useEffect(() => {
    if (systemsDefaulted.current || !snapshot) return;
    systemsDefaulted.current = true;
    const stanton = snapshot.systems.find((system) => system.name === 'Stanton');
    if (stanton) {
      setOriginSystem(String(stanton.id));
      setDestinationSystem(String(stanton.id));
    }
  }, [snapshot, setOriginSystem, setDestinationSystem]);

  // the amount, not its text: grouping what was typed changes nothing
  const fundsLimit = readCriterion(funds);
  useResetOnChange(
    () => setVisibleCount(pageSize),
    [autoloadOnly, origin.system, destination.system, origin.terminal, destination.terminal, fundsLimit, shipId, sort],
  );

  const capacity = ship?.cargoCapacity ?? 0;
  const search = useMemo(
    () => ({
      criteria: {
        cargoCapacity: capacity,
        funds: fundsLimit,
        originSystemId: readCriterion(origin.system),
        destinationSystemId: readCriterion(destination.system),
        originTerminalId: readCriterion(origin.terminal),
        destinationTerminalId: readCriterion(destination.terminal),
        autoloadOnly,
        cargoAccessMode: profile.mode,
      },
      sort,
    }),
    [capacity, fundsLimit, origin.system, destination.system, origin.terminal, destination.terminal, autoloadOnly, profile.mode, sort],
  );
  // The fields paint at once; the ranking follows with the newest criteria.
  const ranking = useDeferredValue(search);
  // Ranked once per search; route records are built only for the shown cards.
  const ranked = useMemo(
    () =>
      !snapshot || ranking.criteria.cargoCapacity <= 0 ? null : rankTradeRoutes(snapshot, ranking.criteria, ranking.sort),
    [snapshot, ranking],
  );

  const systemOptions = useMemo(
    () => (snapshot?.systems ?? []).map((system): Choice => [String(system.id), system.name]),
    [snapshot],
  );
  const shipOptions = useMemo(
    (): readonly Choice[] => [
      ['', 'Select a ship'],
      ...choices.map((choice): Choice => [String(choice.id), `${choice.name} - ${formatCount(choice.cargoCapacity)} SCU`]),
    ],
    [choices],
  );

  // what both ends offer: the same systems and the terminals the ship and loading allow
  const endOptions = { systems: systemOptions, terminals: snapshot?.terminals ?? noTerminals, autoloadOnly, mode: profile.mode };
  const routeCount = ranked?.count ?? 0;
  const visible = useMemo(() => ranked?.first(visibleCount) ?? [], [ranked, visibleCount]);
  const keys = occurrenceKeys(visible.map((route) => route.id));

  return (
    <section className="trade-planner">
      <div className="section-heading trade-planner__heading">
        <div>
          <p className="eyebrow">Commodity Planner</p>
          <h2>Trade Routes</h2>
        </div>
        <p>Compare current market routes against your ship capacity and available funds.</p>
      </div>

      <div className="trade-filters" role="group" aria-label="Trade route filters">
        <div className="trade-filter-heading">
          <SlidersHorizontal size={18} aria-hidden />
          <strong>Route criteria</strong>
          <span className="trade-filter-heading__ship">
            {ship ? `${formatCount(ship.cargoCapacity)} SCU · ${profile.label}` : 'Select a cargo ship'}
          </span>
        </div>
        <div className="trade-filter-grid">
          <ChoiceSelect
            className="trade-field"
            caption="Ship"
            value={ship ? shipId : ''}
            disabled={shipsLoading && choices.length === 0}
            options={shipOptions}
            onChange={setShipId}
          />
          <div className="trade-field">
            <label htmlFor={fundsId}>Available funds (aUEC)</label>
            {/* a text field the page draws (a number field keeps the engine's
                spin buttons), shown grouped as the page's counts */}
            <input
              id={fundsId}
              type="text"
              inputMode="numeric"
              autoComplete="off"
              placeholder="No limit"
              value={typedFunds ?? shownAmount(funds)}
              onFocus={() => setTypedFunds(shownAmount(funds))}
              onBlur={() => setTypedFunds(null)}
              onChange={(event) => {
                setTypedFunds(event.target.value);
                setFunds(storedAmount(event.target.value));
              }}
            />
          </div>
          <RouteEndFields side="origin" end={origin} {...endOptions} />
          <RouteEndFields side="destination" end={destination} {...endOptions} />
        </div>
        <div className="trade-filter-options">
          <label className="trade-toggle">
            <input type="checkbox" checked={autoloadOnly} onChange={(event) => setAutoloadOnly(event.target.checked)} />
            <span className="trade-toggle__track" aria-hidden />
            <span>Use automated loading and unloading</span>
          </label>
          <div className="trade-sort">
            <label htmlFor={sortId}>Sort by</label>
            <select id={sortId} value={sort} onChange={(event) => setSort(event.target.value)}>
              {tradeRouteSortKeys.map((key) => (
                <option key={key} value={key}>
                  {sortLabels[key]}
                </option>
              ))}
            </select>
          </div>
        </div>
        {ship && profile.mode === 'external-dock' && (
          <div className="trade-compatibility">
            <Anchor size={18} aria-hidden />
            <div>
              <strong>{`${ship.name}: ${profile.label}`}</strong>
              <p>{`${profile.description} Surface, pad-only, and ordinary hangar terminals are excluded automatically.`}</p>
            </div>
          </div>
        )}
      </div>

      <MarketNotices
        error={marketError}
        usingCache={usingCache}
        loadingFirst={marketLoading && !snapshot}
        loadingLine="Fetching live systems, terminals, prices, supply, and demand."
      />

      {snapshot && (
        <div className="trade-results">
          <div className="trade-summary">
            <Route size={20} aria-hidden />
            <div>
              <strong className="trade-summary__count">{`${formatCount(routeCount)} viable routes`}</strong>
              <span>Verified shared box sizes · ranked using current UEX market reports</span>
            </div>
            <button type="button" className="refresh-button" disabled={marketLoading} onClick={onRefresh}>
              <RefreshCw size={16} className={marketLoading ? 'spin' : undefined} aria-hidden /> Refresh markets
            </button>
          </div>
          {routeCount > 0 ? (
            <div className="trade-route-list">
              <div className="trade-route-list__header" aria-hidden>
                <span>Commodity and route</span>
                <span>Est. time</span>
                <span>Cargo</span>
                <span>Capital needed</span>
                <span>Net profit</span>
                <span>ROI</span>
                <span />
              </div>
              {visible.map((route, index) => (
                <TradeRouteCard key={keys[index]} route={route} rank={index + 1} cargoProfileLabel={cargoAccessProfiles[ranking.criteria.cargoAccessMode].label} />
              ))}
            </div>
          ) : (
            <div className="trade-empty">
              <PackageOpen size={28} aria-hidden />
              <strong>No profitable routes match these filters</strong>
              <p>
                Try another ship, broaden the locations, remove the funds limit, or allow manually loaded terminals. Routes
                without a verified shared box size are excluded.
              </p>
            </div>
          )}
          {routeCount > visible.length && (
            <div className="load-more">
              <button type="button" onClick={() => setVisibleCount(visibleCount + pageSize)}>
                <ChevronDown size={16} aria-hidden />
                <span>Show more routes</span>
              </button>
            </div>
          )}
        </div>
      )}
    </section>
  );
}
