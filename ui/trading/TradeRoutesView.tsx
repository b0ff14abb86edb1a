import { useCallback, useDeferredValue, useEffect, useId, useMemo, useRef, useState } from 'react';
import { Anchor, ChevronDown, PackageOpen, RefreshCw, Route, SlidersHorizontal } from 'lucide-react';
import { occurrenceKeys } from '../frame/outsideData';
import { hasPersistedState, usePersistedState, useResetOnChange } from '../frame/persistedState';
import { formatCount } from './marketFormat';
import { ChoiceSelect } from './ChoiceSelect';
import { withChosen, type Choice } from './filterChoices';
import { MarketNotices } from './MarketNotices';
import { TradeRouteCard } from './TradeRouteCard';
import type { MarketTerminal, TradeMarketSnapshot } from './tradeMarketClient';
import {
  cargoAccessProfiles,
  getCargoAccessProfile,
  terminalAllowsCargoAccess,
  tradeRouteSortKeys,
  type CargoAccessMode,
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

// Funds and ids as typed: blank, not a finite number, or negative is none.
export function readCriterion(text: string): number | null {
  if (!text.trim()) return null;
  const value = Number(text);
  return Number.isFinite(value) && value >= 0 ? value : null;
}

// Cargo ships that fly today, by name.
export function cargoShipChoices(ships: readonly TradeShip[]): TradeShip[] {
  return ships
    .filter((ship) => ship.kind === 'Ship' && ship.cargoCapacity > 0 && !ship.isConcept)
    .sort((a, b) => collator.compare(a.name, b.name));
}

function defaultShip(choices: readonly TradeShip[]): TradeShip {
  return choices.find((ship) => ship.name.toLowerCase().includes('freelancer max')) ?? choices[0];
}

// A side's terminal choices: those of its system that the loading and the ship allow.
function terminalChoices(
  terminals: readonly MarketTerminal[],
  system: string,
  chosen: string,
  anyLabel: string,
  autoloadOnly: boolean,
  mode: CargoAccessMode,
): readonly Choice[] {
  const eligible = terminals.filter(
    (terminal) =>
      (system === '' || terminal.systemId === Number(system)) &&
      (!autoloadOnly || terminal.supportsAutoload) &&
      terminalAllowsCargoAccess(terminal, mode),
  );
  const known = terminals.find((terminal) => String(terminal.id) === chosen);
  return withChosen(
    [['', anyLabel], ...eligible.map((terminal): Choice => [String(terminal.id), terminal.name])],
    chosen,
    known?.name ?? `Terminal ${chosen}`,
  );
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
  const [originSystem, setOriginSystem] = usePersistedState('trade-routes.origin-system', '');
  const [destinationSystem, setDestinationSystem] = usePersistedState('trade-routes.destination-system', '');
  const [originTerminal, setOriginTerminal] = usePersistedState('trade-routes.origin-terminal', '');
  const [destinationTerminal, setDestinationTerminal] = usePersistedState('trade-routes.destination-terminal', '');
  const [autoloadOnly, setAutoloadOnly] = usePersistedState('trade-routes.autoload-only', false);
  const [storedSort, setSort] = usePersistedState('trade-routes.sort', 'profit');
  const [storedCount, setVisibleCount] = usePersistedState('trade-routes.visible-count', pageSize);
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
  useEffect(() => {
    if (systemsDefaulted.current || !snapshot) return;
    systemsDefaulted.current = true;
    const stanton = snapshot.systems.find((system) => system.name === 'Stanton');
    if (stanton) {
      setOriginSystem(String(stanton.id));
      setDestinationSystem(String(stanton.id));
    }
  }, [snapshot, setOriginSystem, setDestinationSystem]);

  useResetOnChange(
    () => setVisibleCount(pageSize),
    [autoloadOnly, originSystem, destinationSystem, originTerminal, destinationTerminal, funds, shipId, sort],
  );

  const capacity = ship?.cargoCapacity ?? 0;
  const search = useMemo(
    () => ({
      criteria: {
        cargoCapacity: capacity,
        funds: readCriterion(funds),
        originSystemId: readCriterion(originSystem),
        destinationSystemId: readCriterion(destinationSystem),
        originTerminalId: readCriterion(originTerminal),
        destinationTerminalId: readCriterion(destinationTerminal),
        autoloadOnly,
        cargoAccessMode: profile.mode,
      },
      sort,
    }),
    [capacity, funds, originSystem, destinationSystem, originTerminal, destinationTerminal, autoloadOnly, profile.mode, sort],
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
  const originSystemChoices = useMemo(
    () => withChosen([['', 'All live systems'], ...systemOptions], originSystem, `System ${originSystem}`),
    [systemOptions, originSystem],
  );
  const destinationSystemChoices = useMemo(
    () => withChosen([['', 'All live systems'], ...systemOptions], destinationSystem, `System ${destinationSystem}`),
    [systemOptions, destinationSystem],
  );
  const terminals = snapshot?.terminals;
  const originChoices = useMemo(
    () => terminalChoices(terminals ?? [], originSystem, originTerminal, 'Any origin', autoloadOnly, profile.mode),
    [terminals, originSystem, originTerminal, autoloadOnly, profile.mode],
  );
  const destinationChoices = useMemo(
    () => terminalChoices(terminals ?? [], destinationSystem, destinationTerminal, 'Any destination', autoloadOnly, profile.mode),
    [terminals, destinationSystem, destinationTerminal, autoloadOnly, profile.mode],
  );
  const shipOptions = useMemo(
    (): readonly Choice[] => [
      ['', 'Select a ship'],
      ...choices.map((choice): Choice => [String(choice.id), `${choice.name} - ${formatCount(choice.cargoCapacity)} SCU`]),
    ],
    [choices],
  );
  const chooseOriginSystem = useCallback(
    (value: string) => {
      setOriginSystem(value);
      setOriginTerminal('');
    },
    [setOriginSystem, setOriginTerminal],
  );
  const chooseDestinationSystem = useCallback(
    (value: string) => {
      setDestinationSystem(value);
      setDestinationTerminal('');
    },
    [setDestinationSystem, setDestinationTerminal],
  );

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
            <input
              id={fundsId}
              type="number"
              min="0"
              step="1000"
              placeholder="No limit"
              value={funds}
              onChange={(event) => setFunds(event.target.value)}
            />
          </div>
          <ChoiceSelect
            className="trade-field"
            caption="Origin system"
            value={originSystem}
            options={originSystemChoices}
            onChange={chooseOriginSystem}
          />
          <ChoiceSelect
            className="trade-field"
            caption="Starting point"
            value={originTerminal}
            options={originChoices}
            onChange={setOriginTerminal}
          />
          <ChoiceSelect
            className="trade-field"
            caption="Destination system"
            value={destinationSystem}
            options={destinationSystemChoices}
            onChange={chooseDestinationSystem}
          />
          <ChoiceSelect
            className="trade-field"
            caption="Ending point"
            value={destinationTerminal}
            options={destinationChoices}
            onChange={setDestinationTerminal}
          />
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
