import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { CategoriesView, type CategoriesViewProps } from './CategoriesView';
import { FeedFrame, type FeedState } from './FeedFrame';
import { homeCards as cards } from '../test/navigation';
import { settingsStorageKey } from './useSettings';
import { resolveViewId, viewIds } from './viewIds';
import { useAnnouncements, usePatchNotes } from '../news/useForumFeeds';
import { useNews } from '../news/useNews';
import { useServiceStatus } from '../news/useServiceStatus';

// The feed hooks as they are, watched for the minutes App hands them.
vi.mock('../news/useForumFeeds', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../news/useForumFeeds')>();
  return { ...actual, useAnnouncements: vi.fn(actual.useAnnouncements), usePatchNotes: vi.fn(actual.usePatchNotes) };
});
vi.mock('../news/useNews', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../news/useNews')>();
  return { ...actual, useNews: vi.fn(actual.useNews) };
});
vi.mock('../news/useServiceStatus', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../news/useServiceStatus')>();
  return { ...actual, useServiceStatus: vi.fn(actual.useServiceStatus) };
});

afterEach(() => localStorage.clear());

function pill(container: HTMLElement) {
  return container.querySelector('.status-hero .status-pill');
}

describe('App', () => {

  it('starts on the home page whatever was stored, with no Home button', () => {
    localStorage.setItem('keldra:ui-state:v1:app.view', '"ships"');
    const { container } = render(<App />);
    expect(container.querySelector('.app-shell')?.getAttribute('data-view')).toBe('home');
    expect(screen.getByRole('heading', { name: 'Categories', level: 2 })).toBeTruthy();
    expect(pill(container)?.textContent).toBe('Categories');
    expect(screen.queryByRole('button', { name: 'Home' })).toBeNull();
  });

  it.each(cards)('the %s card opens %s with its pill, and Home leads back', (title, view, pillText) => {
    const { container } = render(<App />);
    fireEvent.click(screen.getByRole('button', { name: title }));
    expect(container.querySelector('.app-shell')?.getAttribute('data-view')).toBe(view);
    expect(pill(container)?.textContent).toBe(pillText);
    fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    expect(container.querySelector('.app-shell')?.getAttribute('data-view')).toBe('home');
  });

  it('gives the keyboard focus to the heading of a view once its code has arrived', async () => {
    vi.stubGlobal('fetch', () => new Promise<Response>(() => undefined));
    const { container } = render(<App />);
    fireEvent.click(screen.getByRole('button', { name: 'Blueprints' }));
    await waitFor(() => expect(document.activeElement?.matches('h1, h2')).toBe(true));
    expect(container.querySelector('.app-view')?.contains(document.activeElement)).toBe(true);
    vi.unstubAllGlobals();
  });

  it('reaches every view id from the navigation', () => {
    const reached = new Set(['home', 'my-rsi', ...cards.map(([, view]) => view)]);
    expect([...reached].sort()).toEqual([...viewIds].sort());
  });

  it('opens My RSI from the utility navigation, marked as the current page, with no pill', () => {
    const { container } = render(<App />);
    const nav = screen.getByRole('navigation', { name: 'Account and application controls' });
    fireEvent.click(within(nav).getByRole('button', { name: 'My RSI' }));
    const myRsi = within(nav).getByRole('button', { name: 'My RSI' });
    expect(myRsi.getAttribute('aria-current')).toBe('page');
    expect(myRsi.className).toContain('home-button--active');
    expect(pill(container)).toBeNull();
    expect(within(nav).getByRole('button', { name: 'Open settings' }).getAttribute('title')).toBe('Settings');
  });

  it('shows "Status Unknown" in the neutral colour without a service status', () => {
    const { container } = render(<App />);
    fireEvent.click(screen.getByRole('button', { name: 'Server Status' }));
    expect(pill(container)?.className).toBe('status-pill status-pill--unknown');
    expect(pill(container)?.querySelector('.level-dot--unknown')).toBeTruthy();
  });

  it('shows the gameplay pill without a dot while the tracker is not monitoring', () => {
    const { container } = render(<App />);
    fireEvent.click(screen.getByRole('button', { name: 'Live Sessions' }));
    expect(pill(container)?.className).toBe('status-pill status-pill--unknown');
    expect(pill(container)?.querySelector('.level-dot')).toBeNull();
  });

  it('wraps exactly the six feed views in the feed frame', () => {
    const { container } = render(<App />);
    const framed = cards.filter(([title]) => {
      fireEvent.click(screen.getByRole('button', { name: title }));
      const hasFrame = container.querySelector('.feed-frame') !== null;
      fireEvent.click(screen.getByRole('button', { name: 'Home' }));
      return hasFrame;
    });
    expect(framed.map(([, view]) => view).sort()).toEqual(['announcements', 'components', 'news', 'patch-notes', 'ships', 'status']);
  });
});

describe('CommunityFooter', () => {
  it('lists the four data sources in order, linking each whose address is known', () => {
    const { container } = render(<App />);
    const entries = [...container.querySelectorAll('.data-source-list li')];
    expect(entries.map((entry) => entry.querySelector('strong')?.textContent)).toEqual([
      'SC Market',
      'Roberts Space Industries',
      'UEX',
      'Star Citizen Wiki',
    ]);
    expect(entries.map((entry) => entry.querySelector('a')?.getAttribute('href') ?? null)).toEqual([
      null,
      'https://robertsspaceindustries.com/',
      'https://uexcorp.space/',
      'https://star-citizen.wiki/',
    ]);
    expect(screen.getByAltText('Made by the Community').getAttribute('src')).toBe('/made-by-community.png');
  });
});

describe('resolveViewId', () => {
  it('shows an unknown id as news', () => {
    expect(resolveViewId('market')).toBe('market');
    expect(resolveViewId('settings')).toBe('news');
  });
});

describe('FeedFrame', () => {
  const state = (overrides: Partial<FeedState>): FeedState => ({
    snapshot: null,
    isLoading: false,
    error: null,
    usingCache: false,
    refresh: async () => undefined,
    ...overrides,
  });

  it('shows the first-load notice while nothing is stored, then the failure without the saved line', () => {
    const { rerender } = render(<FeedFrame feed="news" state={state({ isLoading: true })} />);
    expect(screen.getByText('Loading RSI news')).toBeTruthy();
    expect(screen.getByText('Fetching the latest Comm-Link articles.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Refresh' }) as HTMLButtonElement).disabled).toBe(true);
    rerender(<FeedFrame feed="news" state={state({ error: 'RSI Comm-Link returned 500.' })} />);
    expect(screen.queryByText('Loading RSI news')).toBeNull();
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('Refresh failed');
    expect(alert.textContent).toContain('RSI Comm-Link returned 500.');
    expect(alert.textContent).not.toContain('Showing the last saved updates from this device.');
  });

  it('with a stored snapshot and a failure shows its age, the failure and the saved line', () => {
    vi.useFakeTimers({ now: Date.parse('2026-03-10T12:00:00Z') });
    try {
      render(
        <FeedFrame
          feed="status"
          state={state({ snapshot: { fetchedAt: '2026-03-10T09:00:00Z' }, error: 'RSI status service returned 503.', usingCache: true })}
        >
          <p>the status view</p>
        </FeedFrame>,
      );
    } finally {
      vi.useRealTimers();
    }
    expect(screen.getByText('Updated 3 hr ago')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain('Showing the last saved updates from this device.');
    expect(screen.getByText('the status view')).toBeTruthy();
  });

  it('links its source by the outside-link rules and refreshes its hook', () => {
    const refresh = vi.fn(async () => undefined);
    render(<FeedFrame feed="ships" state={state({ refresh })} />);
    const source = screen.getByRole('link', { name: 'UEX + Star Citizen Wiki' });
    expect(source.getAttribute('href')).toBe('https://uexcorp.space/vehicles/home');
    expect(source.getAttribute('target')).toBe('_blank');
    expect(source.getAttribute('rel')).toBe('noreferrer');
    expect(screen.getByRole('toolbar', { name: 'Feed controls' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(refresh).toHaveBeenCalledTimes(1);
  });
});

describe('CategoriesView', () => {
  const props = (overrides: Partial<CategoriesViewProps> = {}): CategoriesViewProps => ({
    announcementsCount: 0,
    newsCount: 0,
    patchNotesCount: 0,
    shipCount: 0,
    componentCount: 0,
    tradeRouteCount: 0,
    marketCommodityCount: 0,
    sessionCount: 0,
    isTracking: false,
    statusMessage: 'Status Unknown',
    statusLevel: 'unknown',
    announcementsUnreadCount: 0,
    newsUnreadCount: 0,
    patchNotesUnreadCount: 0,
    statusUnreadCount: 0,
    onSelect: () => undefined,
    ...overrides,
  });

  it('words one unread update in the singular and more in the plural', () => {
    const { container } = render(<CategoriesView {...props({ announcementsUnreadCount: 1, newsUnreadCount: 2 })} />);
    expect(screen.getByRole('button', { name: 'Announcements, 1 unread update' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'News, 2 unread updates' })).toBeTruthy();
    const dots = [...container.querySelectorAll('.category-card__unread')].map((dot) => dot.getAttribute('title'));
    expect(dots).toEqual(['1 unread update', '2 unread updates']);
  });

  it('shows the fixed lines without counts and groups only the trade-route count', () => {
    const { rerender } = render(<CategoriesView {...props()} />);
    expect(screen.getAllByText('Official Spectrum posts')).toHaveLength(2);
    expect(screen.getAllByText('UEX and Wiki data')).toHaveLength(2);
    expect(screen.getAllByText('Live UEX market data')).toHaveLength(2);
    expect(screen.getByText('Local log tracking')).toBeTruthy();
    rerender(<CategoriesView {...props({ isTracking: true })} />);
    expect(screen.getByText('Monitoring Game.log')).toBeTruthy();
    rerender(<CategoriesView {...props({ tradeRouteCount: 12_345, shipCount: 12_345, sessionCount: 3, isTracking: false })} />);
    expect(screen.getByText(`${(12_345).toLocaleString()} market reports`)).toBeTruthy();
    expect(screen.getByText('12345 ships and vehicles')).toBeTruthy();
    expect(screen.getByText('3 captured sessions')).toBeTruthy();
  });
});

describe('Home in App', () => {
  const at = '2026-12-16T00:00:00.000Z';
  const items = (n: number, extra: object = {}) =>
    Array.from({ length: n }, (_, i) => ({ id: `item-${i}`, url: `item-${i}`, title: `Item ${i}`, publishedAt: at, ...extra }));
  // known far ahead, so the stored lists add no unread ids of their own
  const feed = (unreadIds: string[]) => ({ initialized: true, knownThrough: Date.parse('2030-01-01'), knownIds: [], unreadIds });

  afterEach(() => vi.unstubAllGlobals());

  it('counts the stored lists and unread ids; the status card shows the stored message and level', () => {
    vi.stubGlobal('fetch', () => new Promise<Response>(() => undefined));
    localStorage.setItem('keldra:announcements-snapshot:v1', JSON.stringify({ fetchedAt: at, announcements: items(3) }));
    localStorage.setItem('velmora:news-snapshot', JSON.stringify({ fetchedAt: at, articles: items(5) }));
    localStorage.setItem('velmora:patch-notes-snapshot', JSON.stringify({ fetchedAt: at, notes: items(4, { channel: 'LIVE' }) }));
    localStorage.setItem(
      'velmora:last-snapshot',
      JSON.stringify({
        feedTitle: '',
        feedDescription: '',
        fetchedAt: at,
        updates: [],
        currentStatus: { level: 'degraded', message: 'Login queues in Stanton', services: [] },
      }),
    );
    localStorage.setItem(
      'keldra:unread-updates:v1',
      JSON.stringify({ announcements: feed(['a', 'b']), status: feed(['s']), 'patch-notes': feed([]), news: feed([]) }),
    );
    const { container } = render(<App />);
    expect(screen.getByRole('button', { name: 'Announcements, 2 unread updates' }).textContent).toContain('3 recent posts');
    expect(screen.getByRole('button', { name: 'News' }).textContent).toContain('5 recent articles');
    expect(screen.getByRole('button', { name: 'Patch Notes' }).textContent).toContain('4 recent posts');
    const status = screen.getByRole('button', { name: 'Server Status, 1 unread update' });
    expect(status.querySelector('.category-card__meta--degraded')?.textContent).toBe('Login queues in Stanton');
    expect(container.querySelectorAll('.category-card__unread')).toHaveLength(2);
  });

  it('with nothing stored shows the fixed lines and no dot', () => {
    vi.stubGlobal('fetch', () => new Promise<Response>(() => undefined));
    const { container } = render(<App />);
    expect(screen.getByRole('button', { name: 'Announcements' }).textContent).toContain('Official Spectrum posts');
    expect(screen.getByRole('button', { name: 'News' }).textContent).toContain('Official RSI Comm-Link');
    expect(screen.getByRole('button', { name: 'Patch Notes' }).textContent).toContain('Official Spectrum posts');
    expect(screen.getByRole('button', { name: 'Server Status' }).querySelector('.category-card__meta--unknown')?.textContent).toBe(
      'Status Unknown',
    );
    expect(container.querySelector('.category-card__unread')).toBeNull();
  });
});

describe('App wiring', () => {
  const at = '2026-12-16T00:00:00.000Z';
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, number, (minutes: number) => unknown]>([
    ['the status hook', 15, useServiceStatus],
    ['the announcements hook', 30, useAnnouncements],
    ['the patch-notes hook', 30, usePatchNotes],
    ['the news hook', 30, useNews],
  ])('%s refreshes every %i minutes of its setting', (_hook, minutes, hook) => {
    vi.stubGlobal('fetch', () => new Promise<Response>(() => undefined));
    localStorage.setItem(settingsStorageKey, JSON.stringify({ statusRefreshMinutes: 15, contentRefreshMinutes: 30 }));
    render(<App />);
    expect(vi.mocked(hook).mock.calls.at(-1)).toEqual([minutes]);
  });

  // One stored item and one unread id in each of the four feeds.
  function storeUnreadFeeds() {
    const item = (id: string) => ({ id, url: `https://robertsspaceindustries.com/${id}`, title: `Item ${id}`, publishedAt: at });
    localStorage.setItem('keldra:announcements-snapshot:v1', JSON.stringify({ fetchedAt: at, announcements: [item('a')] }));
    localStorage.setItem('velmora:news-snapshot', JSON.stringify({ fetchedAt: at, articles: [{ ...item('n'), summary: 'Text' }] }));
    localStorage.setItem('velmora:patch-notes-snapshot', JSON.stringify({ fetchedAt: at, notes: [{ ...item('p'), channel: 'LIVE' }] }));
    const update = { ...item('s'), description: 'Text', link: '', category: 'Maintenance', level: 'maintenance' };
    localStorage.setItem('velmora:last-snapshot', JSON.stringify({ feedTitle: '', feedDescription: '', fetchedAt: at, updates: [update] }));
    const feed = (id: string) => ({ initialized: true, knownThrough: Date.parse('2030-01-01'), knownIds: [], unreadIds: [id] });
    localStorage.setItem(
      'keldra:unread-updates:v1',
      JSON.stringify({ announcements: feed('a'), status: feed('s'), 'patch-notes': feed('p'), news: feed('n') }),
    );
  }

  const homeCards = ['Announcements', 'News', 'Patch Notes', 'Server Status'];

  it.each([['Announcements'], ['Patch Notes'], ['News'], ['Server Status']])(
    'reading a card in %s clears that feed\'s unread count and no other',
    async (title) => {
      vi.stubGlobal('fetch', () => new Promise<Response>(() => undefined));
      storeUnreadFeeds();
      render(<App />);
      expect(homeCards.map((card) => screen.getByRole('button', { name: `${card}, 1 unread update` }))).toHaveLength(4);
      fireEvent.click(screen.getByRole('button', { name: `${title}, 1 unread update` }));
      // the view's code may still be on its way
      fireEvent.click(await screen.findByRole('button', { name: 'Read' }));
      fireEvent.click(screen.getByRole('button', { name: 'Home' }));
      const names = homeCards.map((card) => screen.getByRole('button', { name: new RegExp(`^${card}`) }).getAttribute('aria-label') ?? card);
      expect(names).toEqual(homeCards.map((card) => (card === title ? card : `${card}, 1 unread update`)));
    },
  );
});
