import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { persistedStatePrefix } from '../frame/persistedState';
import { formatPrice, formatQuantity, formatReportAge, formatReportTime } from './marketFormat';
import { marketRows, type MarketFilters } from './marketRows';
import { MarketRow } from './MarketRow';
import { MarketView, type MarketViewProps } from './MarketView';
import { testPrice as price, testTerminal as terminal } from './testMarket';
import type { TradeMarketSnapshot } from './tradeMarketClient';

const terminals = [
  terminal(10, 'Port Tressler', 1, 'Port Tressler, microTech'),
  terminal(11, 'Area18 TDD', 1, 'Area18, ArcCorp'),
  terminal(13, 'Ruin Station', 2, 'Ruin Station'),
];

const snapshot: TradeMarketSnapshot = {
  fetchedAt: '2026-03-10T12:00:00.000Z',
  systems: [
    { id: 2, name: 'Pyro' },
    { id: 1, name: 'Stanton' },
  ],
  terminals,
  prices: [
    price(1, 'Agricium', 10, { sellPrice: 2750, demand: 1200, updatedAt: '2026-03-10T10:00:00.000Z' }),
    price(1, 'Agricium', 11, { buyPrice: 2600, supply: 450, updatedAt: '2026-03-10T10:00:00.000Z' }),
    price(5, 'Laranite', 13, { buyPrice: 2800, sellPrice: 3050, supply: 0, demand: 50 }),
    price(8, 'Quantanium', 10, { sellPrice: 88, demand: 900, updatedAt: '2026-03-10T11:30:00.000Z' }),
    price(12, 'Medical Supplies', 13, { buyPrice: 1725, supply: 300, updatedAt: '2026-03-09T11:00:00.000Z' }),
    // a terminal the snapshot does not hold
    price(20, 'Titanium', 99, { buyPrice: 480, supply: 5 }),
  ],
};

const filters: MarketFilters = { query: '', system: '', location: '', availability: 'all', sort: 'commodity', direction: 'asc' };

describe('market rows', () => {
  it.each<[string, Partial<MarketFilters>, string[]]>([
    ['by commodity, ties by terminal name', {}, ['1-11', '1-10', '5-13', '12-13', '8-10']],
    ['by commodity descending, ties still by terminal ascending', { direction: 'desc' }, ['8-10', '12-13', '5-13', '1-11', '1-10']],
    ['buy ascending: no buy price last', { sort: 'buy' }, ['12-13', '1-11', '5-13', '1-10', '8-10']],
    ['buy descending: no buy price still last', { sort: 'buy', direction: 'desc' }, ['5-13', '1-11', '12-13', '1-10', '8-10']],
    ['sell descending', { sort: 'sell', direction: 'desc' }, ['5-13', '1-10', '8-10', '1-11', '12-13']],
    ['supply ascending: 0 first, ties by commodity', { sort: 'supply' }, ['1-10', '5-13', '8-10', '12-13', '1-11']],
    ['updated descending, ties by commodity', { sort: 'updated', direction: 'desc' }, ['8-10', '5-13', '1-10', '1-11', '12-13']],
    ['a query of blanks is no query', { query: '   ' }, ['1-11', '1-10', '5-13', '12-13', '8-10']],
    ['the query trimmed, any case', { query: ' LARA ' }, ['5-13']],
    ['a system by its id as text', { system: '2' }, ['5-13', '12-13']],
    ['a location exactly', { location: 'Area18, ArcCorp' }, ['1-11']],
    ['a location from another system', { system: '2', location: 'Area18, ArcCorp' }, []],
    ['available to buy', { availability: 'buy' }, ['1-11', '5-13', '12-13']],
    ['accepted for sale', { availability: 'sell' }, ['1-10', '5-13', '8-10']],
    ['both: a buy price alone is hidden', { availability: 'both' }, ['5-13']],
  ])('%s', (_case, changed, ids) => {
    expect(marketRows(snapshot, { ...filters, ...changed }).map((row) => row.id)).toEqual(ids);
  });
});

describe('market formats', () => {
  const now = Date.parse('2026-03-10T12:00:00.000Z');
  it.each<[string, string]>([
    ['2026-03-10T12:05:00.000Z', 'Just now'],
    ['2026-03-10T11:59:01.000Z', 'Just now'],
    ['not a time', 'Just now'],
    ['2026-03-10T11:01:00.000Z', '59m ago'],
    ['2026-03-10T10:30:00.000Z', '1h ago'],
    ['2026-03-09T12:00:01.000Z', '23h ago'],
    ['2026-03-08T11:00:00.000Z', '2d ago'],
  ])('%s is %s old', (time, age) => {
    expect(formatReportAge(time, now)).toBe(age);
  });

  it('words prices, quantities and report times', () => {
    expect([formatPrice(1234.56789), formatPrice(0), formatPrice(-2)]).toEqual(['1,234.568 aUEC', 'Not available', 'Not available']);
    expect([formatQuantity(12345.9), formatQuantity(0)]).toEqual(['12,345', 'None']);
    expect(formatReportTime('garbage')).toBe('Unknown date');
    expect(formatReportTime('2026-03-10T12:00:00.000Z')).toMatch(/2026/);
  });
});

describe('MarketRow', () => {
  const cells = (row: Element) =>
    Object.fromEntries([...row.querySelectorAll('.market-cell')].map((cell) => [cell.getAttribute('data-label'), cell.querySelector('small')?.textContent]));

  it.each<[string, { buyPrice?: number; sellPrice?: number }, string, string]>([
    ['bought and sold', { buyPrice: 2800, sellPrice: 3050 }, 'per SCU', 'per SCU'],
    ['sold here only', { buyPrice: 2600 }, 'per SCU', 'Not accepted'],
    ['accepted only', { sellPrice: 88 }, 'Not sold here', 'per SCU'],
  ])('a price %s words its two sides', (_case, prices, buy, sell) => {
    const listing = { id: '1-10', price: price(1, 'Agricium', 10, prices), terminal: terminals[0] };
    const { container } = render(<MarketRow listing={listing} rowKey="1-10" expanded={false} onToggle={() => undefined} />);
    expect(cells(container.querySelector('.market-row')!)).toMatchObject({ 'Buy price': buy, 'Sell price': sell });
  });

  it("shows a report's age and time", () => {
    vi.useFakeTimers({ now: Date.parse('2026-03-10T12:00:00.000Z') });
    try {
      const updatedAt = '2026-03-10T10:30:00.000Z';
      const listing = { id: '1-10', price: price(1, 'Agricium', 10, { sellPrice: 1, updatedAt }), terminal: terminals[0] };
      const { container } = render(<MarketRow listing={listing} rowKey="1-10" expanded={false} onToggle={() => undefined} />);
      const updated = container.querySelector('[data-label="Updated"]')!;
      expect([updated.querySelector('.market-cell__main')?.textContent, updated.querySelector('small')?.textContent]).toEqual([
        '1h ago',
        formatReportTime(updatedAt),
      ]);
    } finally {
      vi.useRealTimers();
    }
  });
});

function stored(key: string): unknown {
  const text = localStorage.getItem(persistedStatePrefix + key);
  return text === null ? undefined : JSON.parse(text);
}

function store(key: string, value: unknown) {
  localStorage.setItem(persistedStatePrefix + key, JSON.stringify(value));
}

function renderView(props: Partial<MarketViewProps> = {}) {
  const onRefresh = vi.fn();
  const view = render(
    <MarketView snapshot={snapshot} isLoading={false} error={null} usingCache={false} onRefresh={onRefresh} {...props} />,
  );
  return { ...view, onRefresh };
}

const shownIds = (container: HTMLElement) =>
  [...container.querySelectorAll('.market-row')].map((row) => row.querySelector('small')?.textContent);

// 80 rows at one terminal: more than a page.
const manyRows: TradeMarketSnapshot = {
  ...snapshot,
  prices: Array.from({ length: 80 }, (_, i) => price(100 + i, `Ore ${String(i).padStart(3, '0')}`, 10, { buyPrice: 1 })),
};

afterEach(() => localStorage.clear());

describe('MarketView', () => {
  it('shows the counts and the rows, and opens a row into its details', () => {
    const { container } = renderView();
    expect(screen.getByText('5 market listings')).toBeTruthy();
    expect(screen.getByText('4 commodities')).toBeTruthy();
    expect(shownIds(container)).toEqual(['ID 1', 'ID 1', 'ID 5', 'ID 12', 'ID 8']);

    const laranite = container.querySelectorAll<HTMLButtonElement>('.market-row__summary')[2];
    expect(laranite.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(laranite);
    expect(laranite.getAttribute('aria-expanded')).toBe('true');
    const details = container.querySelector('.market-row--expanded .market-row__details') as HTMLElement;
    expect([...details.querySelectorAll('.market-detail')].map((cell) => cell.textContent)).toEqual([
      'Market roleBuys and sellsBuy 2,800 aUEC · Sell 3,050 aUEC',
      'Inventory0 SCU supply50 SCU demand',
      'Container sizesNot reportedTerminal maximum not reported',
      'Cargo servicesManual handlingNo cargo services reported',
      'LocationRuin StationRuin Station, Pyro',
      `Report timestamp${formatReportTime('2026-03-10T11:00:00.000Z')}Community-maintained UEX market report`,
    ]);
    fireEvent.click(laranite);
    expect(container.querySelector('.market-row__details')).toBeNull();
  });

  it('cycles a sort header from its starting direction', () => {
    renderView();
    const header = (name: string) => screen.getByRole('button', { name });
    fireEvent.click(header('Supply'));
    expect([stored('market.sort'), stored('market.direction')]).toEqual(['supply', 'desc']);
    expect(header('Supply').className).toBe('market-sort market-sort--active');
    fireEvent.click(header('Supply'));
    expect(stored('market.direction')).toBe('asc');
    fireEvent.click(header('Buy price'));
    expect([stored('market.sort'), stored('market.direction')]).toEqual(['buy', 'asc']);
    expect(header('Supply').className).toBe('market-sort');
  });

  it('puts a stored location into its current form without resetting the stored count', () => {
    store('market.location', 'RR_HUR_LEO, Hurston');
    store('market.visible-count', 150);
    renderView();
    expect(stored('market.location')).toBe('Everus Harbor, Hurston');
    expect(stored('market.visible-count')).toBe(150);
    // no longer offered, it stays chosen as one extra option
    const location = screen.getByRole('combobox', { name: 'Location' }) as HTMLSelectElement;
    expect(location.value).toBe('Everus Harbor, Hurston');
    expect([...location.options].map((o) => o.text)).toEqual([
      'All locations',
      'Area18, ArcCorp',
      'Port Tressler, microTech',
      'Ruin Station',
      'Everus Harbor, Hurston',
    ]);
    expect(screen.getByText('No market listings match these filters')).toBeTruthy();
  });

  it('pages by 75, and choosing a system clears the location and the count', () => {
    store('market.location', 'Port Tressler, microTech');
    const { container } = renderView({ snapshot: manyRows });
    // role queries are slow over many rows: plain selectors here
    const showMore = () => container.querySelector<HTMLButtonElement>('.load-more button');
    expect(container.querySelectorAll('.market-row')).toHaveLength(75);
    expect(showMore()?.textContent).toBe('Show more listings');
    fireEvent.click(showMore()!);
    expect(container.querySelectorAll('.market-row')).toHaveLength(80);
    expect(showMore()).toBeNull();
    expect(stored('market.visible-count')).toBe(150);

    const [system, location] = container.querySelectorAll<HTMLSelectElement>('.market-filter select');
    fireEvent.change(system, { target: { value: '1' } });
    expect([stored('market.system'), stored('market.location'), stored('market.visible-count')]).toEqual(['1', '', 75]);
    expect([...location.options].map((o) => o.text)).toEqual(['All locations', 'Area18, ArcCorp', 'Port Tressler, microTech']);
  });

  it('keeps a stored system that is no longer offered as one extra option', () => {
    store('market.system', '42');
    renderView();
    const system = screen.getByRole('combobox', { name: 'System' }) as HTMLSelectElement;
    expect(system.value).toBe('42');
    expect([...system.options].map((o) => o.text)).toEqual(['All systems', 'Pyro', 'Stanton', 'System 42']);
  });

  it.each<[string, Partial<MarketViewProps>, string[], boolean]>([
    ['a failure over saved data', { error: 'UEX market data returned 503.', usingCache: true }, ['Market refresh failed', 'UEX market data returned 503.', 'Showing saved market data.'], true],
    ['a failure with nothing saved', { snapshot: null, error: 'UEX market data returned 503.' }, ['Market refresh failed', 'UEX market data returned 503.'], false],
    ['the first load', { snapshot: null, isLoading: true }, ['Loading commodity markets'], false],
    ['nothing at all', { snapshot: null }, [], false],
  ])('notices: %s', (_case, props, texts, hasTable) => {
    const { container } = renderView(props);
    const notices = [...container.querySelectorAll('.notice')].map((notice) => notice.textContent ?? '');
    for (const text of texts) expect(notices.join('|')).toContain(text);
    expect(notices.join('|').includes('Showing saved market data.')).toBe(texts.includes('Showing saved market data.'));
    if (texts.length === 0) expect(notices).toEqual([]);
    expect(container.querySelector('[role="table"]') !== null).toBe(hasTable);
    expect(screen.getByRole('group', { name: 'Market filters' })).toBeTruthy();
  });

  it('disables the refresh button while loading and refreshes on a click', () => {
    const { onRefresh, rerender } = renderView();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh markets' }));
    expect(onRefresh).toHaveBeenCalledTimes(1);
    rerender(<MarketView snapshot={snapshot} isLoading error={null} usingCache={false} onRefresh={onRefresh} />);
    const button = screen.getByRole('button', { name: 'Refresh markets' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.querySelector('svg')?.getAttribute('class')).toContain('spin');
  });
});
