import { afterEach, describe, expect, it, vi } from 'vitest';
import { askedFor, readApiFixture, readRealFormFixture, stubFixtureFetch } from '../test/fixtureFetch';
import {
  feedItemText,
  fetchServiceStatus,
  parseStatusFeed,
  parseStatusPage,
  readStoredServiceStatus,
  statusItemCategory,
  statusItemLevel,
  statusPageLevel,
} from './statusClient';

const fetchedAt = '2026-12-16T10:00:00.000Z';
const issues = 'https://status.robertsspaceindustries.com/issues';

function rss(channel: string): string {
  return `<?xml version="1.0"?><rss version="2.0" xmlns:atom="http://www.w3.org/2005/Atom"><channel>${channel}</channel></rss>`;
}

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('status feed', () => {
  it('reads the fixture feed', async () => {
    expect(parseStatusFeed(await readApiFixture('rsi-status.xml'), fetchedAt)).toEqual({
      feedTitle: 'RSI Status',
      feedDescription: 'Incident history',
      fetchedAt,
      updates: [
        {
          id: `${issues}/2026-12-16-scheduled-maintenance/`,
          title: 'Scheduled maintenance: Persistent Universe',
          description:
            'The game servers are going into scheduled downtime for the 4.2.1 deployment.\n\n' +
            '[2026-12-16 Updates]\n0930 UTC - Maintenance has started.\n1000 UTC - Servers are being brought back.',
          publishedAt: '2026-12-16T09:00:00.000Z',
          link: `${issues}/2026-12-16-scheduled-maintenance/`,
          category: 'Persistent Universe',
          level: 'maintenance',
        },
        expect.objectContaining({ title: 'Login queue delays', category: 'Service Update', level: 'degraded' }),
        expect.objectContaining({
          description: 'The RSI website and Spectrum are down.',
          category: 'RSI Platform',
          level: 'outage',
        }),
      ],
    });
  });

  it('matches element names exactly and takes the channel\'s own title and description', () => {
    const feed = parseStatusFeed(
      rss(`<item><title>Item title</title><atom:link href="https://elsewhere.example/"/><link>${issues}/a/</link></item>`),
      fetchedAt,
    );
    expect(feed).toMatchObject({ feedTitle: 'RSI Status', feedDescription: 'Latest Robert Space Industries service updates.' });
    expect(feed.updates[0]).toMatchObject({ id: `${issues}/a/`, link: `${issues}/a/` });
  });

  it('ids: guid, else link, else title and date, else title and text', () => {
    const { updates } = parseStatusFeed(
      rss(
        '<item><title>A</title><guid>g-1</guid><link>l-1</link></item>' +
          '<item><title>B</title><link>l-2</link></item>' +
          '<item><title>C</title><pubDate>Mon, 14 Dec 2026 20:15:00 +0000</pubDate></item>' +
          '<item><title>D</title><description>&lt;p&gt;Servers restarting&lt;/p&gt;</description><pubDate>soon</pubDate></item>' +
          '<item></item>',
      ),
      fetchedAt,
    );
    expect(updates.map((u) => [u.id, u.publishedAt])).toEqual([
      ['g-1', fetchedAt],
      ['l-2', fetchedAt],
      ['C-2026-12-14T20:15:00.000Z', '2026-12-14T20:15:00.000Z'],
      ['D-Servers restarting', fetchedAt],
      ['Untitled status update-', fetchedAt],
    ]);
  });

  it('keeps the first 100 of 150 items in feed order', () => {
    const items = Array.from({ length: 150 }, (_, i) => `<item><guid>item-${i}</guid></item>`).join('');
    const { updates } = parseStatusFeed(rss(items), fetchedAt);
    expect(updates.map((u) => u.id)).toEqual(Array.from({ length: 100 }, (_, i) => `item-${i}`));
  });

  it.each([
    ['not well-formed', '<rss><channel><title>RSI</channel>', 'The RSI status feed returned invalid XML.'],
    ['without a channel', '<?xml version="1.0"?><rss version="2.0"></rss>', 'The RSI status feed did not include an RSS channel.'],
  ])('a feed %s fails', (_, xml, message) => {
    expect(() => parseStatusFeed(xml)).toThrow(message);
  });

  it('feedItemText puts lines, updates and time stamps apart', () => {
    expect(
      feedItemText(
        '<h3>Login&nbsp;issues</h3><div>We are\t\tinvestigating.   <br>Next update soon</div>' +
          '<ul><li>PU</li><li>Arena Commander</li></ul><p><br><br><br></p>' +
          '<p>[2026-12-16 updates] 0930 UTC - Fixed.  1000  utc - Confirmed.</p>',
      ),
    ).toBe(
      'Login issues\nWe are investigating.\nNext update soon\nPU\nArena Commander\n\n' +
        '[2026-12-16 updates]\n0930 UTC - Fixed.\n1000 utc - Confirmed.',
    );
  });
});

describe('item levels and categories', () => {
  it.each([
    ['Servers down', 'The servers are down for an incident.', 'outage'],
    ['Scheduled downtime', 'Downtime starts at 1400 UTC.', 'maintenance'],
    ['Downtime', 'The servers went down early.', 'outage'],
    ['Download issue', 'Patcher download stalls.', 'outage'],
    ['Launcher shutdown', '', 'outage'],
    ['MAJOR INCIDENT', '', 'outage'],
    ['4.2.1 deployment', '', 'maintenance'],
    ['Login issue', 'The issue is resolved.', 'degraded'],
    ['All clear', 'Services are back to normal.', 'operational'],
    ['Community event', 'Join us this weekend.', 'unknown'],
  ])('"%s" / "%s" is %s', (title, description, level) => {
    expect(statusItemLevel(title, description)).toBe(level);
  });

  it.each([
    ['PU servers restarting', 'Persistent Universe'],
    ['Input lag on all shards', 'Persistent Universe'],
    ['Persistent Universe degraded', 'Persistent Universe'],
    ['Website slow', 'RSI Platform'],
    ['Platform login failures', 'RSI Platform'],
    ['Maintenance window', 'Maintenance'],
    ['Login queue delays', 'Service Update'],
  ])('"%s" is in %s', (title, category) => {
    expect(statusItemCategory(title)).toBe(category);
  });

  it.each([
    ['2025-04-10 21:05:00', 'RSI Platform'],
    ['2025-04-10T21:05', 'RSI Platform'],
    ['2025-04-10 21:05:00 UTC', 'RSI Platform'],
    ['2025-04-10 21:05:00+01:00', 'RSI Platform'],
    ['', 'RSI Platform'],
    ['Resolved 2025-04-10 21:05:00', 'Resolved 2025-04-10 21:05:00'],
    ['2025-04-10', '2025-04-10'],
    ['Arena Commander', 'Arena Commander'],
  ])('an item of category %j is in %s', (category, expected) => {
    const feed = parseStatusFeed(rss(`<item><title>Website slow</title><category>${category}</category></item>`), fetchedAt);
    expect(feed.updates[0].category).toBe(expected);
  });
});

describe('status page', () => {
  it('reads the summary and one state per service row', async () => {
    expect(parseStatusPage(await readApiFixture('rsi-status-page.html'))).toEqual({
      level: 'maintenance',
      message: 'Scheduled Maintenance In Progress',
      services: [
        { name: 'Persistent Universe', level: 'degraded', label: 'Degraded Performance' },
        { name: 'RSI Platform', level: 'operational', label: 'Operational' },
      ],
    });
  });

  it.each([
    ['<div class="summary" data-status="major"><b>Major outage</b> since 0900</div>', 'outage', 'Major outage'],
    ['<div class="summary" data-status="outage">\n  <span>All down</span></div>', 'unknown', 'All down'],
    ['<div class="summary" data-status="partial"></div>', 'degraded', 'Status Unknown'],
    ['<div class="summary" data-status="partial">\n <span> </span><span>Partial Outage</span><span>Last updated</span></div>', 'degraded', 'Partial Outage'],
  ])('summary %s', (summary, level, message) => {
    expect(parseStatusPage(summary)).toMatchObject({ level, message, services: [] });
  });

  it('a row without a state is unknown and named by its whole text', () => {
    const page = '<div class="summary" data-status="operational">Fine</div>' +
      '<div class="component">Arena Commander <span class="component-status">Operational</span></div>' +
      '<div class="component"> </div>';
    expect(parseStatusPage(page).services).toEqual([
      { name: 'Arena Commander', level: 'unknown', label: 'Unknown' },
      { name: 'RSI Service', level: 'unknown', label: 'Unknown' },
    ]);
  });

  it('fails without a summary', () => {
    expect(() => parseStatusPage('<div class="summary">Fine</div>')).toThrow(
      'The RSI status page did not include a current service summary.',
    );
  });

  it.each([
    ['operational', 'operational'],
    ['maintenance', 'maintenance'],
    ['degraded', 'degraded'],
    ['major', 'outage'],
    ['partial', 'degraded'],
    ['outage', 'unknown'],
    ['Operational', 'unknown'],
    ['', 'unknown'],
  ])('page level %j is %s', (value, level) => {
    expect(statusPageLevel(value)).toBe(level);
  });
});

describe('fetchServiceStatus', () => {
  it('fetches both documents and stores the snapshot', async () => {
    const fetch = stubFixtureFetch();
    const snapshot = await fetchServiceStatus();
    expect(askedFor(fetch).sort()).toEqual(['/api/rsi-status', '/api/rsi-status-page']);
    expect(snapshot.currentStatus?.message).toBe('Scheduled Maintenance In Progress');
    expect(snapshot.updates).toHaveLength(3);
    expect(readStoredServiceStatus()).toEqual(snapshot);
  });

  it("reads the real forms: a resolved-at time is no category, the headline follows the summary's line break", async () => {
    const [feed, page] = await Promise.all([readRealFormFixture('status-index.xml'), readRealFormFixture('status-page.html')]);
    stubFixtureFetch({ '/api/rsi-status': () => new Response(feed), '/api/rsi-status-page': () => new Response(page) });
    const snapshot = await fetchServiceStatus();
    expect(snapshot.updates.map((update) => [update.title, update.category])).toEqual([
      ['Partial outage: Persistent Universe', 'Persistent Universe'],
      ['Website maintenance', 'RSI Platform'],
      ['Login queue delays', 'Service Update'],
    ]);
    expect(snapshot.currentStatus).toMatchObject({ level: 'degraded', message: 'Partial Outage' });
  });

  it.each([
    ['a failing page', '/api/rsi-status-page', () => new Response('down', { status: 503 }), 'RSI status service returned 503.'],
    ['a failing feed', '/api/rsi-status', () => new Response('gone', { status: 404 }), 'RSI status service returned 404.'],
    ['a page without a summary', '/api/rsi-status-page', () => new Response('<p>Moved</p>'), 'The RSI status page did not include a current service summary.'],
    ['a feed that is not XML', '/api/rsi-status', () => new Response('<html><body>Error</body>'), 'The RSI status feed returned invalid XML.'],
  ])('%s with a good other document fails and leaves storage as it was', async (_, path, answer, message) => {
    const saved = JSON.stringify({ feedTitle: 'RSI Status', feedDescription: '', fetchedAt, updates: [] });
    localStorage.setItem('velmora:last-snapshot', saved);
    stubFixtureFetch({ [path]: answer });
    await expect(fetchServiceStatus()).rejects.toThrow(message);
    expect(localStorage.getItem('velmora:last-snapshot')).toBe(saved);
  });

  it.each([
    ['not JSON', '{'],
    ['without a fetch time', JSON.stringify({ fetchedAt: '', updates: [] })],
    ['without a list of updates', JSON.stringify({ fetchedAt, updates: {} })],
  ])('a stored value %s counts as none', (_, stored) => {
    localStorage.setItem('velmora:last-snapshot', stored);
    expect(readStoredServiceStatus()).toBeNull();
  });
});
