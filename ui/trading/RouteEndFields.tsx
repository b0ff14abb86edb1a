// One end of a planned route, origin or destination: its stored system and
// terminal, and the two selects that choose them. A terminal is offered when
// the route search would allow it there.
import { useCallback, useMemo } from 'react';
import { usePersistedState } from '../frame/persistedState';
import { ChoiceSelect } from './ChoiceSelect';
import { withChosen, type Choice } from './filterChoices';
import type { MarketTerminal } from './tradeMarketClient';
import { readCriterion, terminalMatchesFilter, type CargoAccessMode } from './tradeRouteRules';

export type RouteEndSide = 'origin' | 'destination';

// Ids as text; empty for any.
export interface RouteEnd {
  system: string;
  terminal: string;
  setSystem: (value: string) => void;
  setTerminal: (value: string) => void;
}

export function useRouteEnd(side: RouteEndSide): RouteEnd {
  const [system, setSystem] = usePersistedState(`trade-routes.${side}-system`, '');
  const [terminal, setTerminal] = usePersistedState(`trade-routes.${side}-terminal`, '');
  return { system, terminal, setSystem, setTerminal };
}

const captions: Readonly<Record<RouteEndSide, { system: string; terminal: string; any: string }>> = {
  origin: { system: 'Origin system', terminal: 'Starting point', any: 'Any origin' },
  destination: { system: 'Destination system', terminal: 'Ending point', any: 'Any destination' },
};

interface RouteEndFieldsProps {
  side: RouteEndSide;
  end: RouteEnd;
  // the snapshot's systems
  systems: readonly Choice[];
  terminals: readonly MarketTerminal[];
  autoloadOnly: boolean;
  mode: CargoAccessMode;
}

export function RouteEndFields({ side, end, systems, terminals, autoloadOnly, mode }: RouteEndFieldsProps) {
  const { system, terminal, setSystem, setTerminal } = end;
  const caption = captions[side];
  const systemChoices = useMemo(
    () => withChosen([['', 'All live systems'], ...systems], system, `System ${system}`),
    [systems, system],
  );
  const terminalChoices = useMemo(() => {
    const systemId = readCriterion(system);
    const eligible = terminals.filter((candidate) => terminalMatchesFilter(candidate, systemId, null, autoloadOnly, mode));
    const known = terminals.find((candidate) => String(candidate.id) === terminal);
    return withChosen(
      [['', caption.any], ...eligible.map((candidate): Choice => [String(candidate.id), candidate.name])],
      terminal,
      known?.name ?? `Terminal ${terminal}`,
    );
  }, [terminals, system, terminal, caption, autoloadOnly, mode]);
  // a terminal of the old system is no choice in the new one
  const chooseSystem = useCallback(
    (value: string) => {
      setSystem(value);
      setTerminal('');
    },
    [setSystem, setTerminal],
  );
  return (
    <>
      <ChoiceSelect className="trade-field" caption={caption.system} value={system} options={systemChoices} onChange={chooseSystem} />
      <ChoiceSelect className="trade-field" caption={caption.terminal} value={terminal} options={terminalChoices} onChange={setTerminal} />
    </>
  );
}
