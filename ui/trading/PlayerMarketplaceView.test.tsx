import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { waitPatiently } from '../test/waitPatiently';
import { installFakeBridge, rejects, removeFakeBridge } from '../test/fakeBridge';
import { playerMarketCacheKey, type PlayerMarketResult } from './playerMarketCache';
import type { PlayerListing } from './playerMarketplaceClient';
import { loadTimeout, PlayerMarketplaceView } from './PlayerMarketplaceView';

// The view's one listing source, answered by the test load by load.
const source = vi.hoisted(() => {
  interface HeldLoad {
    player: string;
    search: string;
    signal: AbortSignal;
    resolve: (listings: unknown[]) => void;
    reject: (failure: unknown) => void;
  }
  return { loads: [] as HeldLoad[], marketHost: '' };
});

vi.mock('./playerMarketplaceClient', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./playerMarketplaceClient')>();
  const load = (player: string, signal: AbortSignal, search = '') =>
    new Promise((resolve, reject) => {
      signal.addEventListener('abort', () => reject(signal.reason));
      source.loads.push({ player, search, signal, resolve, reject });
    });
  return { ...actual, playerMarketplaceSources: [{ id: 'uex', name: 'UEX Corp', url: 'https://uexcorp.space/marketplace', load }] };
});

vi.mock('../frame/services', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../frame/services')>();
  return {
    ...actual,
    serviceUrl: (name: Parameters<typeof actual.serviceUrl>[0], path = '') =>
      name === 'communityMarketplace' ? (source.marketHost ? `https://${source.marketHost}${path}` : '') : actual.serviceUrl(name, path),
  };
});

const now = Date.parse('2026-03-10T12:00:00.000Z');

function listing(id: number, more: Partial<PlayerListing> = {}): PlayerListing {
  return {
    id: `uex:${id}`,
    provider: 'uex',
    title: `Listing ${id}`,
    description: '',
    transaction: 'sell',
    seller: 'Test_Trader',
    location: 'Area18',
    system: 'Stanton',
    price: 100,
    currency: 'aUEC',
    unit: '',
    stock: 1,
    availability: 'in game',
    origin: 'player',
    added: now - id * 1000,
    expires: 0,
    photos: [],
    url: `https://uexcorp.space/marketplace/item/info/listing-${id}/`,
    ...more,
  };
}

function storeCached(player: string, search: string, result: PlayerMarketResult) {
  localStorage.setItem(playerMarketCacheKey(player, search), JSON.stringify(result));
}

const titles = () => [...document.querySelectorAll('.player-listing-title')].map((title) => title.textContent);
const alertText = () => screen.queryByRole('alert')?.textContent ?? null;
const loadingLine = () => screen.queryByText('Loading player listings...');
const last = () => source.loads[source.loads.length - 1];

async function settle(load = last(), answer: unknown[] | Error | string = []) {
  await act(async () => {
    if (Array.isArray(answer)) load.resolve(answer);
    else load.reject(answer);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ now });
  source.loads.length = 0;
  source.marketHost = '';
});

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  removeFakeBridge();
});

describe('loading listings', () => {
  it('shows the cached result at once, then the fresh one, and caches it', async () => {
    storeCached('', '', { listings: [listing(1, { title: 'Cached helmet' })], fetchedAt: now - 60_000 });
    render(<PlayerMarketplaceView />);
    expect(titles()).toEqual(['Cached helmet']);
    expect(loadingLine()).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Refresh' })).toHaveProperty('disabled', true);
    expect(source.loads.map(({ player, search }) => [player, search])).toEqual([['', '']]);

    await settle(last(), [listing(2, { title: 'Fresh rifle' }), listing(3), listing(2, { title: 'Fresh rifle, newer' })]);
    // a repeated id keeps its first place and its last content
    expect(titles()).toEqual(['Fresh rifle, newer', 'Listing 3']);
    expect(loadingLine()).toBeNull();
    const stored = JSON.parse(localStorage.getItem(playerMarketCacheKey('', ''))!);
    expect(stored).toEqual({ listings: [listing(2, { title: 'Fresh rifle, newer' }), listing(3)], fetchedAt: now });
  });

  it.each<[string, boolean, unknown, string]>([
    ['a failure over the cache', true, new Error('UEX request failed (503).'), 'UEX Corp: UEX request failed (503). Showing cached listings.'],
    ['a failure without a message', true, new Error(''), 'UEX Corp: Unable to load listings. Showing cached listings.'],
    ['a failure with nothing cached', false, 'plain failure', 'UEX Corp: plain failure'],
  ])('%s', async (_case, cached, failure, shownText) => {
    const saved = { listings: [listing(1, { title: 'Cached helmet' })], fetchedAt: now - 60_000 };
    if (cached) storeCached('', '', saved);
    render(<PlayerMarketplaceView />);
    await settle(last(), failure as Error);
    expect(alertText()).toBe(shownText);
    expect(titles()).toEqual(cached ? ['Cached helmet'] : []);
    // a failed load never writes the cache
    expect(localStorage.getItem(playerMarketCacheKey('', ''))).toBe(cached ? JSON.stringify(saved) : null);
  });

  it('aborts a load after 60 seconds and reports it as the source failing', async () => {
    render(<PlayerMarketplaceView />);
    const load = last();
    await act(async () => vi.advanceTimersByTimeAsync(59_999));
    expect(load.signal.aborted).toBe(false);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(load.signal.aborted).toBe(true);
    expect(alertText()).toBe(`UEX Corp: ${loadTimeout}`);
    expect(screen.getByRole('button', { name: 'Refresh' })).toHaveProperty('disabled', false);
  });

  it('lets a new player supersede a running load, and runs one load per submit, even of the same name', async () => {
    render(<PlayerMarketplaceView />);
    const first = last();
    fireEvent.change(screen.getByLabelText('UEX player handle'), { target: { value: '  Ann_Lee ' } });
    fireEvent.submit(screen.getByLabelText('UEX player handle').closest('form')!);
    expect(first.signal.aborted).toBe(true);
    expect(source.loads.map(({ player }) => player)).toEqual(['', 'Ann_Lee']);
    expect(localStorage.getItem('keldra:ui-state:v1:player-market.seller')).toBe('"Ann_Lee"');

    await settle(last(), [listing(5, { title: "Ann's rifle" })]);
    expect(titles()).toEqual(["Ann's rifle"]);
    // the first load's late answer changes nothing
    await settle(first, [listing(6)]);
    expect(titles()).toEqual(["Ann's rifle"]);

    fireEvent.submit(screen.getByLabelText('UEX player handle').closest('form')!);
    expect(source.loads.map(({ player }) => player)).toEqual(['', 'Ann_Lee', 'Ann_Lee']);
  });

  it('settles the search 600 ms after the last key, showing the loading line until then', async () => {
    render(<PlayerMarketplaceView />);
    await settle(last(), [listing(1, { title: 'Ore crate' }), listing(2, { title: 'Helmet' })]);
    const search = screen.getByLabelText('Search listings');
    fireEvent.change(search, { target: { value: 'Or' } });
    await act(async () => vi.advanceTimersByTimeAsync(400));
    fireEvent.change(search, { target: { value: 'Ore ' } });
    // the local filter applies at once
    expect(titles()).toEqual(['Ore crate']);
    await act(async () => vi.advanceTimersByTimeAsync(599));
    expect(source.loads).toHaveLength(1);
    expect(loadingLine()).not.toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(source.loads.map(({ search: settled }) => settled)).toEqual(['', 'ore']);
    await settle(last(), [listing(1, { title: 'Ore crate' })]);
    // "Ore " and the settled "ore" are the same search
    expect(loadingLine()).toBeNull();
  });

  it('reloads every 5 minutes, and an expiry passes at the next tick of the clock', async () => {
    render(<PlayerMarketplaceView />);
    await settle(last(), [listing(1, { title: 'Expiring soon', expires: now + 60_000 }), listing(2, { title: 'Lasting' })]);
    expect(titles()).toEqual(['Expiring soon', 'Lasting']);
    await act(async () => vi.advanceTimersByTimeAsync(299_999));
    expect(titles()).toEqual(['Expiring soon', 'Lasting']);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(source.loads).toHaveLength(2);
    // while the reload runs, the cached result is shown under the new clock
    expect(titles()).toEqual(['Lasting']);
  });
});

describe('the listing list', () => {
  it('shows 40 at a time and goes back to 40 when a filter changes', async () => {
    render(<PlayerMarketplaceView />);
    await settle(
      last(),
      Array.from({ length: 45 }, (_, i) => listing(i + 1, { transaction: i < 42 ? 'sell' : 'buy' })),
    );
    expect(titles()).toHaveLength(40);
    expect(document.querySelector('.player-market-note')?.textContent).toMatch(/^45 matching listings from 45 loaded listings\. /);
    fireEvent.click(screen.getByRole('button', { name: 'Show more (5 remaining)' }));
    expect(titles()).toHaveLength(45);
    fireEvent.change(screen.getByLabelText('Transaction'), { target: { value: 'sell' } });
    expect(titles()).toHaveLength(40);
    expect(screen.getByRole('button', { name: 'Show more (2 remaining)' })).toBeDefined();
    fireEvent.change(screen.getByLabelText('Search listings'), { target: { value: 'zzz' } });
    expect(screen.getByText('No matching listings. Try another search, player, or transaction type.')).toBeDefined();
  });

  it('offers the shown values and the stored selection as options', async () => {
    localStorage.setItem('keldra:ui-state:v1:player-market.system', '"Nyx"');
    render(<PlayerMarketplaceView />);
    await settle(last(), [
      listing(1, { transaction: 'trade', system: 'Stanton', currency: 'aUEC' }),
      listing(2, { transaction: 'buy', system: 'Pyro', currency: 'UEC' }),
      listing(3, { transaction: 'rent_out', system: 'Stanton', currency: 'USD' }),
    ]);
    const options = (label: string) =>
      [...(screen.getByLabelText(label) as HTMLSelectElement).options].map((option) => option.textContent);
    expect(options('Transaction')).toEqual([
      'All transactions',
      'WTS - Want to sell',
      'WTB - Want to buy',
      'WTT - Want to trade',
      'rent out',
    ]);
    // character-code order: capitals first
    expect(options('System')).toEqual(['All', 'Nyx', 'Pyro', 'Stanton']);
    expect(options('Currency')).toEqual(['All', 'UEC', 'USD', 'aUEC']);
    expect(options('Sort')).toEqual(['Newest first', 'Price: low to high', 'Price: high to low']);
  });

  it('words a listing summary and its details', async () => {
    render(<PlayerMarketplaceView />);
    await settle(last(), [
      listing(1, {
        title: 'Helmet',
        unit: 'piece',
        stock: null,
        description: 'Line one\nline two',
        photos: ['https://assets.uexcorp.space/1.jpg', 'https://assets.uexcorp.space/2.jpg'],
        expires: 0,
      }),
      listing(2, { transaction: 'buy', price: null, added: 0 }),
      listing(3, { transaction: 'trade' }),
    ]);
    // newest first: the undated one last
    const [helmet, swap, wanted] = document.querySelectorAll('.player-listing');
    expect(helmet.querySelector('.player-listing-price')?.textContent).toBe(`${(100).toLocaleString()} aUECPer piece · Stock: Unknown`);
    expect(helmet.querySelector('summary img')?.getAttribute('src')).toBe('https://assets.uexcorp.space/1.jpg');
    expect([...helmet.querySelectorAll('.player-listing-photos img')].map((img) => img.getAttribute('src'))).toEqual([
      'https://assets.uexcorp.space/2.jpg',
    ]);
    expect(helmet.querySelector('.player-listing-description')?.textContent).toBe('Line one\nline two');
    expect(helmet.textContent).toContain('Expiration unspecified');
    expect(wanted.querySelector('.player-listing-price')?.textContent).toBe('Price unspecifiedBuyer offer');
    expect(wanted.textContent).toContain('UEX Corp · Date unavailable');
    expect(wanted.textContent).toContain('No description provided.');
    expect(swap.querySelector('.player-listing-price')?.textContent).toContain('Listed price');
    expect(swap.querySelector('.player-transaction')?.getAttribute('data-operation')).toBe('trade');
  });
});

describe('outside links', () => {
  it('opens the listing, the marketplace and the search through the opener, and words a failure', async () => {
    const bridge = installFakeBridge({ 'plugin:opener|open_url': () => null });
    render(<PlayerMarketplaceView />);
    await settle(last(), [listing(1)]);
    fireEvent.click(screen.getByRole('button', { name: 'View listing / contact player' }));
    fireEvent.click(screen.getByRole('button', { name: 'UEX marketplace' }));
    fireEvent.change(screen.getByLabelText('Search listings'), { target: { value: ' a&b c ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Search on UEX' }));
    const opened = () => bridge.callsOf('plugin:opener|open_url').map(({ url }) => url);
    await waitPatiently(() =>
      expect(opened()).toEqual([
        'https://uexcorp.space/marketplace/item/info/listing-1/',
        'https://uexcorp.space/marketplace',
        'https://uexcorp.space/marketplace/home/?search=a%26b%20c',
      ]),
    );

    bridge.answers['plugin:opener|open_url'] = rejects('refused');
    fireEvent.click(screen.getByRole('button', { name: 'UEX marketplace' }));
    await waitPatiently(() => expect(alertText()).toBe('Could not open the marketplace in your browser.'));
    bridge.answers['plugin:opener|open_url'] = () => null;
    fireEvent.click(screen.getByRole('button', { name: 'UEX marketplace' }));
    await waitPatiently(() => expect(alertText()).toBeNull());
  });

  it.each([
    ['', true, []],
    ['market.example.invalid', false, ['https://market.example.invalid/']],
  ])('the SC Market button with the host %j', async (host, disabled, opened) => {
    source.marketHost = host;
    const bridge = installFakeBridge({ 'plugin:opener|open_url': () => null });
    render(<PlayerMarketplaceView />);
    const button = screen.getByRole('button', { name: 'SC Market (external)' });
    expect(button).toHaveProperty('disabled', disabled);
    expect(button.getAttribute('title')).toBe(disabled ? 'SC Market address not configured yet' : null);
    // a disabled button takes no click; the handler would call nothing either
    button.removeAttribute('disabled');
    fireEvent.click(button);
    // then a button that opens something, to know the click above has had its turn
    fireEvent.click(screen.getByRole('button', { name: 'UEX marketplace' }));
    await waitPatiently(() =>
      expect(bridge.callsOf('plugin:opener|open_url').map(({ url }) => url)).toEqual([
        ...opened,
        'https://uexcorp.space/marketplace',
      ]),
    );
  });
});
