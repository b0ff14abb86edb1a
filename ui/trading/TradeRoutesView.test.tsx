import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { persistedStatePrefix } from '../frame/persistedState';
import { formatDuration, formatManifest } from './routeFormat';
import { anyRoute, testPrice as price, testTerminal as terminal } from './testMarket';
import { getTerminalDistance } from './terminalDistances';
import type { TradeMarketSnapshot } from './tradeMarketClient';
import { TradeRouteCard } from './TradeRouteCard';
import { travelSeconds, type TradeRoute } from './tradeRouteRules';
import { findTradeRoutes } from './tradeRouteSearch';
import { TradeRoutesView, type TradeRoutesViewProps, type TradeShip } from './TradeRoutesView';

vi.mock('./terminalDistances', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./terminalDistances')>();
  return { ...actual, getTerminalDistance: vi.fn() };
});
const lookUp = vi.mocked(getTerminalDistance);

const external = { hasDockingPort: true, hasLoadingDock: true, supportsAutoload: true };
const terminals = [
  terminal(1, 'Area18 TDD', 1, 'Area18, ArcCorp', { hasFreightElevator: true }),
  terminal(2, 'Baijini Point', 1, 'Baijini Point, ArcCorp', external),
  terminal(3, 'Everus Harbor', 1, 'Everus Harbor, Hurston', external),
  terminal(4, 'Ruin Station', 2, 'Ruin Station', { hasDockingPort: true, hasLoadingDock: true }),
  // a loading dock but no docking port
  terminal(5, 'Surface Depot', 1, 'Depot, Daymar', { hasLoadingDock: true }),
];
const snapshot: TradeMarketSnapshot = {
  fetchedAt: '2026-03-10T12:00:00.000Z',
  systems: [
    { id: 2, name: 'Pyro' },
    { id: 1, name: 'Stanton' },
  ],
  terminals,
  prices: [
    price(5, 'Laranite', 1, { buyPrice: 100, supply: 500, containerSizes: [1, 2, 4] }),
    price(5, 'Laranite', 2, { sellPrice: 150, demand: 500, containerSizes: [2, 4, 8] }),
    price(5, 'Laranite', 4, { sellPrice: 400, demand: 500, containerSizes: [1, 2, 4] }),
    price(8, 'Gold', 2, { buyPrice: 950, supply: 11, containerSizes: [1, 2, 4], updatedAt: '2099-01-01T00:00:00.000Z' }),
    price(8, 'Gold', 3, { sellPrice: 2000, demand: 900, containerSizes: [2, 4, 8], updatedAt: '2099-01-01T00:00:00.000Z' }),
    price(9, 'Tin', 5, { buyPrice: 10, supply: 1000, containerSizes: [1] }),
    price(9, 'Tin', 1, { sellPrice: 12, demand: 1000, containerSizes: [1] }),
  ],
};
// 45 more routes from Area18 to Everus Harbor
const manyRoutes: TradeMarketSnapshot = {
  ...snapshot,
  prices: Array.from({ length: 45 }, (_, i) => [
    price(100 + i, `Goods ${i}`, 1, { buyPrice: 10, supply: 100, containerSizes: [1] }),
    price(100 + i, `Goods ${i}`, 3, { sellPrice: 20 + i, demand: 100, containerSizes: [1] }),
  ]).flat(),
};

const ship = (id: number, name: string, cargoCapacity: number, more: Partial<TradeShip> = {}): TradeShip => ({
  id,
  name,
  kind: 'Ship',
  cargoCapacity,
  isConcept: false,
  ...more,
});
const fleet = [
  ship(1, 'Hull C', 4608),
  ship(2, 'Aurora MR', 3),
  ship(3, 'Freelancer MAX', 120),
  ship(4, 'Polaris', 576, { isConcept: true }),
  ship(5, 'Cyclone', 1, { kind: 'Ground Vehicle' }),
  ship(6, 'Gladius', 0),
];

function stored(key: string): unknown {
  const text = localStorage.getItem(persistedStatePrefix + key);
  return text === null ? undefined : JSON.parse(text);
}

function store(values: Record<string, unknown>) {
  for (const [key, value] of Object.entries(values)) localStorage.setItem(persistedStatePrefix + key, JSON.stringify(value));
}

// A later visit with any systems: the Stanton default is not in the way.
const anySystems = { 'trade-routes.origin-system': '', 'trade-routes.destination-system': '' };

function props(changed: Partial<TradeRoutesViewProps> = {}): TradeRoutesViewProps {
  return {
    snapshot,
    marketLoading: false,
    marketError: null,
    usingCache: false,
    onRefresh: () => undefined,
    ships: fleet,
    shipsLoading: false,
    ...changed,
  };
}

const combobox = (name: string) => screen.getByRole('combobox', { name }) as HTMLSelectElement;
const optionTexts = (name: string) => [...combobox(name).options].map((option) => option.text);
const routeCount = () => screen.getByText(/viable routes$/).textContent;
const cardNames = (container: HTMLElement) =>
  [...container.querySelectorAll('.trade-route__commodity')].map((name) => name.textContent);

beforeEach(() => {
  lookUp.mockReset();
  lookUp.mockImplementation(() => new Promise<number>(() => undefined));
});

afterEach(() => localStorage.clear());

describe('the ship', () => {
  it('offers the flying cargo ships by name and starts at the Freelancer MAX', () => {
    store(anySystems);
    render(<TradeRoutesView {...props()} />);
    expect(optionTexts('Ship')).toEqual(['Select a ship', 'Aurora MR - 3 SCU', 'Freelancer MAX - 120 SCU', 'Hull C - 4,608 SCU']);
    expect(stored('trade-routes.ship')).toBe('3');
    expect(combobox('Ship').value).toBe('3');
    expect(screen.getByText('120 SCU · Standard cargo access')).toBeTruthy();
    expect(document.querySelector('.trade-compatibility')).toBeNull();
  });

  it.each<[string, string, TradeShip[], string]>([
    ['a stored ship that is gone', '99', fleet, '3'],
    ['a stored ship that is still offered', '2', fleet, '2'],
    ['a concept ship', '4', fleet, '3'],
    ['no Freelancer MAX: the first by name', '99', [ship(7, 'Zeus', 32), ship(8, 'Cutlass Black', 46)], '8'],
    ['a name that holds "freelancer max" in any case', '', [ship(7, 'Avenger', 8), ship(9, 'Drake FREELANCER Max', 120)], '9'],
  ])('%s', (_case, storedShip, ships, chosen) => {
    store({ ...anySystems, 'trade-routes.ship': storedShip });
    render(<TradeRoutesView {...props({ ships })} />);
    expect(stored('trade-routes.ship')).toBe(chosen);
  });

  it('without a cargo ship offers nothing and finds nothing, keeping the stored ship for later', () => {
    store({ ...anySystems, 'trade-routes.ship': '3' });
    const { container, rerender } = render(<TradeRoutesView {...props({ ships: [fleet[3], fleet[4], fleet[5]] })} />);
    expect(optionTexts('Ship')).toEqual(['Select a ship']);
    expect(screen.getByText('Select a cargo ship')).toBeTruthy();
    expect(routeCount()).toBe('0 viable routes');
    expect(container.querySelector('.trade-empty')?.textContent).toContain('No profitable routes match these filters');
    expect(stored('trade-routes.ship')).toBe('3');
    // still loading the ships: the select waits
    rerender(<TradeRoutesView {...props({ ships: [], shipsLoading: true })} />);
    expect(combobox('Ship').disabled).toBe(true);
    rerender(<TradeRoutesView {...props()} />);
    expect(combobox('Ship').disabled).toBe(false);
    expect(routeCount()).toBe('4 viable routes');
  });

  it('limits a Hull C to terminals with a docking port and a loading dock, and says why', () => {
    store({ ...anySystems, 'trade-routes.ship': '1' });
    const { container } = render(<TradeRoutesView {...props()} />);
    expect(optionTexts('Starting point')).toEqual(['Any origin', 'Baijini Point', 'Everus Harbor', 'Ruin Station']);
    expect(optionTexts('Ending point')).toEqual(['Any destination', 'Baijini Point', 'Everus Harbor', 'Ruin Station']);
    expect(container.querySelector('.trade-compatibility')?.textContent).toBe(
      'Hull C: External loading required' +
        'Routes are limited to stations with both a docking port and a dedicated external loading dock. ' +
        'Surface, pad-only, and ordinary hangar terminals are excluded automatically.',
    );
    expect(cardNames(container)).toEqual(['Gold']);
    // automated loading too: Ruin Station has none
    fireEvent.click(screen.getByRole('checkbox', { name: 'Use automated loading and unloading' }));
    expect(optionTexts('Starting point')).toEqual(['Any origin', 'Baijini Point', 'Everus Harbor']);
  });
});

describe('systems, terminals and funds', () => {
  it('starts both systems at Stanton on the very first visit, once the market is there', () => {
    const { rerender, unmount } = render(<TradeRoutesView {...props({ snapshot: null, marketLoading: true })} />);
    expect(stored('trade-routes.origin-system')).toBe('');
    rerender(<TradeRoutesView {...props()} />);
    expect([stored('trade-routes.origin-system'), stored('trade-routes.destination-system')]).toEqual(['1', '1']);
    expect(optionTexts('Starting point')).toEqual(['Any origin', 'Area18 TDD', 'Baijini Point', 'Everus Harbor', 'Surface Depot']);
    // chosen "all" on that visit, it stays so on the next
    fireEvent.change(combobox('Origin system'), { target: { value: '' } });
    unmount();
    render(<TradeRoutesView {...props()} />);
    expect([stored('trade-routes.origin-system'), stored('trade-routes.destination-system')]).toEqual(['', '1']);
  });

  it('keeps stored systems on a later visit, an empty one included', () => {
    store({ 'trade-routes.origin-system': '' });
    render(<TradeRoutesView {...props()} />);
    expect([stored('trade-routes.origin-system'), stored('trade-routes.destination-system')]).toEqual(['', '']);
    expect(routeCount()).toBe('4 viable routes');
  });

  it('clears a side’s terminal and the shown count when its system changes', () => {
    store({
      ...anySystems,
      'trade-routes.ship': '3',
      'trade-routes.origin-terminal': '1',
      'trade-routes.destination-terminal': '3',
      'trade-routes.visible-count': 80,
    });
    const { container } = render(<TradeRoutesView {...props({ snapshot: manyRoutes })} />);
    expect(stored('trade-routes.visible-count')).toBe(80);
    expect(container.querySelectorAll('.trade-route')).toHaveLength(45);
    fireEvent.change(combobox('Origin system'), { target: { value: '1' } });
    expect([stored('trade-routes.origin-terminal'), stored('trade-routes.destination-terminal')]).toEqual(['', '3']);
    expect(stored('trade-routes.visible-count')).toBe(40);
    expect(container.querySelectorAll('.trade-route')).toHaveLength(40);
    const showMore = screen.getByRole('button', { name: 'Show more routes' });
    expect(showMore.parentElement?.className).toBe('load-more');
    fireEvent.click(showMore);
    expect(container.querySelectorAll('.trade-route')).toHaveLength(45);
    expect(screen.queryByRole('button', { name: 'Show more routes' })).toBeNull();
    fireEvent.change(combobox('Destination system'), { target: { value: '1' } });
    expect([stored('trade-routes.destination-terminal'), stored('trade-routes.visible-count')]).toEqual(['', 40]);
  });

  it('keeps a stored system or terminal that is no longer offered as one extra option', () => {
    store({ ...anySystems, 'trade-routes.origin-system': '42', 'trade-routes.origin-terminal': '5', 'trade-routes.ship': '1' });
    render(<TradeRoutesView {...props()} />);
    expect(optionTexts('Origin system')).toEqual(['All live systems', 'Pyro', 'Stanton', 'System 42']);
    // the depot has no docking port for the Hull C
    expect(optionTexts('Starting point')).toEqual(['Any origin', 'Surface Depot']);
    expect(combobox('Starting point').value).toBe('5');
  });

  it.each<[string, string, string]>([
    ['no funds limit', '', '4 viable routes'],
    ['blanks', '   ', '4 viable routes'],
    ['a negative amount', '-5', '4 viable routes'],
    ['letters', 'lots', '4 viable routes'],
    ['0', '0', '0 viable routes'],
    ['too little for Gold', '1000', '3 viable routes'],
    ['an amount with a fraction', '1000.5', '3 viable routes'],
  ])('funds of %s', (_case, funds, count) => {
    store({ ...anySystems, 'trade-routes.funds': funds });
    render(<TradeRoutesView {...props()} />);
    expect(routeCount()).toBe(count);
  });

  it('takes funds in a text field for digits, grouped once left', () => {
    store({ ...anySystems, 'trade-routes.funds': '250000' });
    render(<TradeRoutesView {...props()} />);
    const field = screen.getByLabelText('Available funds (aUEC)') as HTMLInputElement;
    // no number field: the engine would draw its own spin buttons
    expect([field.type, field.inputMode, screen.queryByRole('spinbutton')]).toEqual(['text', 'numeric', null]);
    expect(field.value).toBe('250,000');
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: '1000' } });
    expect(field.value).toBe('1000');
    expect(routeCount()).toBe('3 viable routes');
    fireEvent.blur(field);
    // kept as the number, so it reads alike in any locale
    expect([field.value, stored('trade-routes.funds'), routeCount()]).toEqual(['1,000', '1000', '3 viable routes']);
    // text that is no amount stays as typed, and means no limit
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: 'lots' } });
    fireEvent.blur(field);
    expect([field.value, routeCount()]).toEqual(['lots', '4 viable routes']);
  });

  it('reads terminal ids from their text; an id of 0 is any terminal', () => {
    store({ ...anySystems, 'trade-routes.origin-terminal': '0', 'trade-routes.destination-terminal': '4' });
    const { container } = render(<TradeRoutesView {...props()} />);
    expect(cardNames(container)).toEqual(['Laranite']);
  });
});

describe('route cards', () => {
  it('asks for each shown route’s distance once and shows what it knows', async () => {
    store(anySystems);
    const answers = new Map<string, { resolve: (gm: number) => void; reject: (error: Error) => void }>();
    lookUp.mockImplementation(
      (origin, destination) => new Promise((resolve, reject) => answers.set(`${origin}-${destination}`, { resolve, reject })),
    );
    const { container } = render(<TradeRoutesView {...props()} />);
    expect(lookUp.mock.calls.map(([o, d]) => `${o}-${d}`).sort()).toEqual(['1-2', '1-4', '2-3', '5-1']);
    const card = (name: string) => [...container.querySelectorAll<HTMLElement>('.trade-route')].find((c) => c.textContent?.includes(name))!;
    const time = (name: string) => card(name).querySelector('[data-label="Est. time"]')!.textContent;

    // Laranite 1 → 4 (Stanton to Pyro): 64 Gm (552 s) plus 2 × (60 + 30 boxes × 30 s) until the answer
    expect(time('Laranite')).toBe(`${formatDuration(552 + 1920)}refining...`);
    await act(async () => answers.get('1-4')!.resolve(20));
    expect(time('Laranite')).toBe(`${formatDuration(173 + 1920)}travel + handling`);
    await act(async () => answers.get('2-3')!.reject(new Error('UEX market data returned 404.')));
    // Baijini Point to Everus Harbor: 50 Gm in one system
    expect(time('Gold')).toBe(`${formatDuration(432 + 300)}fallback estimate`);

    // opening a card asks nothing again
    fireEvent.click(within(card('Gold')).getByRole('button'));
    expect(card('Gold').className).toBe('trade-route trade-route--expanded');
    expect(within(card('Gold')).getByRole('button').getAttribute('aria-expanded')).toBe('true');
    expect(lookUp).toHaveBeenCalledTimes(4);
  });

  it('shows the route in detail', async () => {
    store({ ...anySystems, 'trade-routes.ship': '1', 'trade-routes.funds': '10500', 'trade-routes.autoload-only': true });
    lookUp.mockRejectedValue(new Error('UEX market data returned 404.'));
    const { container } = render(<TradeRoutesView {...props()} />);
    const gold = container.querySelector<HTMLElement>('.trade-route')!;
    expect([...gold.querySelectorAll('.trade-route__summary > span')].map((cell) => cell.textContent)).toEqual([
      '#1GoldBaijini Point → Everus Harbor',
      `${formatDuration(432 + 172)}refining...`,
      '10 SCU2, 4 SCU',
      '10,500 aUEC',
      '+8,500 aUEC',
      '81.0%',
    ]);
    await act(async () => undefined);
    fireEvent.click(within(gold).getByRole('button'));
    expect([...gold.querySelectorAll('.trade-route__detail')].map((cell) => [...cell.children].map((line) => line.textContent))).toEqual([
      ['Buy at', 'Baijini Point', 'Baijini Point, ArcCorp, Stanton'],
      ['Purchase', '10 SCU at 950 aUEC', '9,500 aUEC commodity cost', '11 SCU reported supply', 'Available boxes: 1, 2, 4 SCU'],
      ['Sell at', 'Everus Harbor', 'Everus Harbor, Hurston, Stanton'],
      ['Sale', '10 SCU at 2,000 aUEC', '900 SCU reported demand', 'Accepted boxes: 2, 4, 8 SCU'],
      ['Unit margin', '+1,050 aUEC', 'per SCU'],
      // a report time in the future
      ['Oldest report', 'just now', 'Market values are community reported'],
      ['Ship access', 'External loading required', 'Baijini Point: external dock → Everus Harbor: external dock'],
      ['Compatible boxes', '2, 4 SCU', 'Every listed size is reported at both the purchase and drop-off terminals.'],
      [
        'Cargo handling',
        '2,000 aUEC estimated fees',
        'Load: 1m 26s · 1,000 aUEC',
        'Unload: 1m 26s · 1,000 aUEC',
        'Total handling: 2m 52s',
        'Estimated from 2×4 SCU, 1×2 SCU; verify at the in-game terminal.',
      ],
      [
        'Estimated route time',
        '10m 4s',
        '50 Gm · 7m 12s estimated travel · approximate distance',
        '2m 52s cargo handling',
        'Excludes walking, elevators, ship retrieval, refueling, and unexpected delays.',
      ],
    ]);
  });

  it('words manual handling and the other terminal access labels', () => {
    store({ ...anySystems, 'trade-routes.origin-terminal': '5' });
    const { container } = render(<TradeRoutesView {...props()} />);
    fireEvent.click(within(container.querySelector<HTMLElement>('.trade-route')!).getByRole('button'));
    const detail = (label: string) =>
      [...container.querySelectorAll('.trade-route__detail')].find((cell) => cell.firstElementChild?.textContent === label)!.textContent;
    expect(detail('Ship access')).toBe('Ship accessStandard cargo accessSurface Depot: standard cargo access → Area18 TDD: freight elevator');
    // 120 SCU of Tin in 1-SCU boxes, by hand
    expect(detail('Cargo handling')).toBe(
      'Cargo handlingManual solo estimateLoad: 61mUnload: 61mTotal handling: 122mEstimated from 120×1 SCU at 30 seconds per container.',
    );
  });

  it('fails an unsafe terminal id at once', async () => {
    const actual = await vi.importActual<typeof import('./terminalDistances')>('./terminalDistances');
    store(anySystems);
    const odd = { ...snapshot, terminals: terminals.map((t) => (t.id === 5 ? { ...t, id: 5.5 } : t)) };
    odd.prices = snapshot.prices.map((p) => (p.terminalId === 5 ? { ...p, terminalId: 5.5 } : p));
    lookUp.mockImplementation((origin, destination) =>
      origin === 5.5 ? actual.getTerminalDistance(origin, destination) : new Promise(() => undefined),
    );
    const { container } = render(<TradeRoutesView {...props({ snapshot: odd })} />);
    await act(async () => undefined);
    const tin = [...container.querySelectorAll('.trade-route')].find((card) => card.textContent?.includes('Tin'))!;
    expect(tin.querySelector('[data-label="Est. time"] small')?.textContent).toBe('fallback estimate');
  });

  it("drops the answer for a card's earlier leg", async () => {
    const answers = new Map<string, (gm: number) => void>();
    lookUp.mockImplementation((origin, destination) => new Promise((resolve) => answers.set(`${origin}-${destination}`, resolve)));
    const routes = findTradeRoutes(snapshot, { ...anyRoute, cargoCapacity: 4 }, 'profit');
    const leg = (route: TradeRoute) => `${route.origin.id}-${route.destination.id}`;
    const first = routes[0];
    const second = routes.find((route) => leg(route) !== leg(first))!;
    const card = (route: TradeRoute) => <TradeRouteCard route={route} rank={1} cargoProfileLabel="Standard cargo access" />;
    const { container, rerender } = render(card(first));
    rerender(card(second));
    await act(async () => answers.get(leg(second))!(50));
    await act(async () => answers.get(leg(first))!(12));
    expect(container.querySelector('[data-label="Est. time"] small')?.textContent).toBe('travel + handling');
    expect(container.querySelector('[data-label="Est. time"] strong')?.textContent).toBe(
      formatDuration(travelSeconds(50) + second.handlingSeconds),
    );
  });

  it.each([
    [125, '2m 5s'],
    [120, '2m'],
    [45, '45s'],
    [0, '0s'],
  ])('%s s read %s', (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });

  it('writes a manifest with the multiplication sign', () => {
    expect(formatManifest([{ size: 32, count: 1 }, { size: 2, count: 3 }])).toBe('1\u00d732 SCU, 3\u00d72 SCU');
  });
});

describe('notices and the summary', () => {
  it.each<[string, Partial<TradeRoutesViewProps>, string[], boolean]>([
    ['a failure over saved data', { marketError: 'UEX market data returned 503.', usingCache: true }, ['Market refresh failed', 'UEX market data returned 503.', 'Showing saved market data.'], true],
    ['a failure with nothing saved', { snapshot: null, marketError: 'UEX market data returned 503.' }, ['Market refresh failed', 'UEX market data returned 503.'], false],
    ['the first load', { snapshot: null, marketLoading: true }, ['Loading commodity markets', 'Fetching live systems, terminals, prices, supply, and demand.'], false],
  ])('%s', (_case, changed, lines, results) => {
    store(anySystems);
    const { container } = render(<TradeRoutesView {...props(changed)} />);
    expect([...container.querySelectorAll('.notice strong, .notice p')].map((line) => line.textContent)).toEqual(lines);
    expect(container.querySelector('.trade-results') !== null).toBe(results);
  });

  it('groups the count, and refreshes from its button unless loading', () => {
    store(anySystems);
    const onRefresh = vi.fn();
    // each of the 45 buy rows five times, against each sell row five times
    const big = { ...manyRoutes, prices: Array.from({ length: 5 }, () => manyRoutes.prices).flat() };
    const { rerender } = render(<TradeRoutesView {...props({ snapshot: big, onRefresh })} />);
    expect(routeCount()).toBe('1,125 viable routes');
    fireEvent.click(screen.getByRole('button', { name: 'Refresh markets' }));
    expect(onRefresh).toHaveBeenCalledTimes(1);
    rerender(<TradeRoutesView {...props({ snapshot: big, onRefresh, marketLoading: true })} />);
    expect((screen.getByRole('button', { name: 'Refresh markets' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
