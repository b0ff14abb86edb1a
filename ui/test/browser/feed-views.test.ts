// The feed views in a real browser: cards from the fake Spectrum board and
// status feed, full texts loaded once, paging, and the saved list after a
// failed refresh.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';
import { knownButNewestScript, unreadKey } from './unreadSeed';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const board = '/api/rsi-spectrum/spectrum/community/SC/forum/1';
const newestThread = `${board}/thread/invictus-launch-week-2956-schedule`;

// Opens a view from its home card (named with its unread count while it has one).
async function openView(s: PreviewSession, card: string, view: string): Promise<void> {
  if ((await s.page.locator('.app-shell').getAttribute('data-view')) !== 'home') {
    await s.page.getByRole('button', { name: 'Home', exact: true }).click();
  }
  await s.page.getByRole('button', { name: new RegExp(`^${card}(, \\d+ unread updates?)?$`) }).click();
  await expect.poll(() => s.page.locator('.app-shell').getAttribute('data-view')).toBe(view);
}

const cardTitles = (s: PreviewSession) => s.page.locator('.update-card h3').allTextContents();
const card = (s: PreviewSession, title: string) => s.page.locator('.update-card', { has: s.page.getByRole('heading', { name: title }) });

// A status feed of `count` items, newest first.
function statusFeed(count: number): string {
  const items = Array.from({ length: count }, (_, i) => {
    const time = new Date(Date.UTC(2026, 11, 16, 9) - i * 3_600_000).toUTCString();
    return `<item><title>Status item ${i + 1}</title><guid>status-item-${i + 1}</guid><pubDate>${time}</pubDate>
      <description>Details of item ${i + 1}${i === 0 ? ' during maintenance' : ''}</description></item>`;
  });
  return `<?xml version="1.0"?><rss version="2.0"><channel><title>RSI Status</title>
    <description>Incident history</description>${items.join('')}</channel></rss>`;
}

describe('feed views in the browser preview', () => {
  it('announcements: cards newest first, a full text loaded once, Load more to the end, the list kept on failure', async () => {
    session = await openPreview();
    const s = session;
    const { page, services } = s;
    await openView(s, 'Announcements', 'announcements');
    await expect.poll(() => cardTitles(s)).toEqual([
      'Invictus Launch Week 2956 Schedule',
      'Star Citizen Alpha 4.2.1 Server Maintenance',
      'Holiday Support Hours',
      'This Week in Star Citizen',
    ]);
    const first = card(s, 'Star Citizen Alpha 4.2.1 Server Maintenance');
    expect(await first.locator('.patch-channel').textContent()).toBe('Announcement');
    expect(await first.locator('.patch-metrics').getAttribute('aria-label')).toBe('Thread activity');
    expect(await first.locator('.patch-metrics > span').allTextContents()).toEqual([' 42', ' 15.9K', ' 311']);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('announcements.png'), fullPage: true });

    // the full text waits until the test lets it through, so its loading line shows
    let release: () => void = () => undefined;
    const released = new Promise<void>((resolve) => (release = resolve));
    await page.route(`**${newestThread}`, async (route) => {
      await released;
      await route.continue();
    });
    const newest = card(s, 'Invictus Launch Week 2956 Schedule');
    await newest.getByRole('button', { name: 'Read' }).click();
    await expect.poll(() => newest.locator('.inline-loading').textContent()).toBe('Loading full article...');
    release();
    await expect.poll(() => newest.locator('.article-content h4').allTextContents()).toEqual([
      'Schedule',
      'Features and Gameplay',
      'Locations',
    ]);
    expect(await newest.locator('.article-content__bullet').allTextContents()).toEqual([
      '•Free fly for every flyable ship',
      '•Daily ship showcases at New Babbage',
    ]);
    expect(await newest.locator('.article-content__detail').allTextContents()).toEqual([
      'AudienceAll Backers',
      'Server InfoEU and US shards',
    ]);
    expect(await newest.locator('.article-content__update').textContent()).toBe('1500 UTC - Doors open');
    await newest.screenshot({ path: artifactPath('announcement-open.png') });

    // leaving closes every card; the text comes back from its cache
    await openView(s, 'Patch Notes', 'patch-notes');
    await openView(s, 'Announcements', 'announcements');
    expect(await newest.locator('.article-content').count()).toBe(0);
    await newest.getByRole('button', { name: 'Read' }).click();
    await expect.poll(() => newest.locator('.article-content h4').count()).toBe(3);
    expect(services.requests.filter((r) => r.url === newestThread)).toHaveLength(1);

    await page.getByRole('button', { name: 'Load more' }).click();
    await expect.poll(() => cardTitles(s)).toHaveLength(6);
    expect((await cardTitles(s)).slice(4)).toEqual(['Community Town Hall Recap', 'Alpha 4.1 Wrap-Up']);
    await page.getByRole('button', { name: 'Load more' }).click();
    await expect.poll(() => services.requests.some((r) => r.url === `${board}?page=3`)).toBe(true);
    await expect.poll(() => page.getByRole('button', { name: 'Load more' }).count()).toBe(0);
    expect(await cardTitles(s)).toHaveLength(6);

    services.setErrorStatus(503);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toContain('Refresh failedSpectrum returned 503.');
    expect(await cardTitles(s)).toHaveLength(6);
    services.setErrorStatus(null);
  });

  it('patch notes: channel pills', async () => {
    session = await openPreview();
    const s = session;
    await openView(s, 'Patch Notes', 'patch-notes');
    await expect.poll(() => s.page.locator('.update-card').count()).toBeGreaterThan(0);
    const pills = await s.page.locator('.update-card .patch-channel').evaluateAll((all) =>
      all.map((pill) => [pill.className.replace('patch-channel ', ''), pill.textContent]),
    );
    for (const [modifier, text] of pills) expect(modifier).toBe(`patch-channel--${text!.toLowerCase()}`);
    await s.page.evaluate(() => document.fonts.ready);
    await s.page.screenshot({ path: artifactPath('patch-notes.png'), fullPage: true });
  });

  it('status: the current status block, 10 cards more per click, the count kept over a reload', async () => {
    session = await openPreview();
    const s = session;
    const { page, services } = s;
    await openView(s, 'Server Status', 'status');
    services.setAnswer('/api/rsi-status', { type: 'application/rss+xml', body: statusFeed(35) });
    await page.getByRole('button', { name: 'Refresh' }).click();
    await expect.poll(() => page.locator('.update-card h3').first().textContent()).toBe('Status item 1');
    expect(await s.page.locator('.update-card').count()).toBe(10);
    expect(await page.locator('section.current-status').getAttribute('class')).toBe('current-status current-status--maintenance');
    expect(await page.locator('.current-status__heading h2').textContent()).toBe('Scheduled Maintenance In Progress');
    expect(await page.locator('.service-status-row').count()).toBe(2);
    // maintenance is yellow in the status block, blue on a card's dot
    const colour = (selector: string, property: string) =>
      page.locator(selector).first().evaluate((e, p) => getComputedStyle(e).getPropertyValue(p), property);
    expect(await colour('section.current-status', 'border-left-color')).toBe('rgb(242, 201, 76)');
    expect(await colour('.update-card .level-dot--maintenance', 'background-color')).toBe('rgb(121, 184, 255)');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('status.png'), fullPage: true });

    await page.getByRole('button', { name: 'Load more' }).click();
    await page.getByRole('button', { name: 'Load more' }).click();
    expect(await s.page.locator('.update-card').count()).toBe(30);
    await page.reload();
    await openView(s, 'Server Status', 'status');
    await expect.poll(() => s.page.locator('.update-card').count()).toBe(30);
    await page.getByRole('button', { name: 'Load more' }).click();
    expect(await s.page.locator('.update-card').count()).toBe(35);
    expect(await page.getByRole('button', { name: 'Load more' }).count()).toBe(0);

    await page.setViewportSize({ width: 520, height: 900 });
    const narrow = s.page.locator('.update-card').first();
    await narrow.getByRole('button', { name: 'Read' }).click();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('status-narrow.png') });
  });

  it('unread marks: the newest announcement is unread until its Spectrum link is clicked', async () => {
    session = await openPreview({ initScript: knownButNewestScript });
    const s = session;
    const { page } = s;
    await page.getByRole('button', { name: 'Announcements, 1 unread update' }).click();
    const newest = card(s, 'Invictus Launch Week 2956 Schedule');
    await expect.poll(() => newest.getAttribute('class')).toBe('update-card update-card--unread patch-card');
    expect(await page.locator('.update-card--unread').count()).toBe(1);
    expect(await newest.getByRole('img', { name: 'Unread update' }).count()).toBe(1);
    await page.evaluate(() => document.fonts.ready);
    await newest.screenshot({ path: artifactPath('announcement-unread.png') });

    // the anchor's own navigation would leave loopback: the page stops it before it starts
    await page.evaluate(() => document.addEventListener('click', (event) => event.preventDefault(), { capture: true }));
    await newest.getByRole('link', { name: 'Open on Spectrum' }).click();
    await expect.poll(() => newest.getAttribute('class')).toBe('update-card patch-card');
    const stored = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)!).announcements.unreadIds, unreadKey);
    expect(stored).toEqual([]);
    // marked read without opening
    expect(await newest.getByRole('button', { name: 'Read' }).count()).toBe(1);
  });

  it('news: category pills, comment counts, and an article whose text lives on a content page', async () => {
    session = await openPreview();
    const s = session;
    const { page } = s;
    await openView(s, 'News', 'news');
    await expect.poll(() => page.locator('.news-card').count()).toBe(5);
    const pills = await page.locator('.news-card .news-category').evaluateAll((all) =>
      all.map((pill) => [pill.className, pill.textContent]),
    );
    for (const [className, text] of pills) expect(className).toBe(`news-category news-category--${text!.toLowerCase()}`);
    expect(pills.map(([, text]) => text)).toEqual(expect.arrayContaining(['Weekly', 'Video', 'Engineering', 'Event', 'News']));
    const pillColour = (category: string) =>
      page.locator(`.news-category--${category}`).first().evaluate((e) => getComputedStyle(e).color);
    const colours = Object.fromEntries(
      await Promise.all(['weekly', 'video', 'engineering', 'event', 'news'].map(async (c) => [c, await pillColour(c)])),
    );
    const [green, yellow, cyan] = ['rgb(86, 217, 154)', 'rgb(242, 201, 76)', 'rgb(125, 220, 243)'];
    expect(colours).toEqual({ weekly: green, video: yellow, engineering: cyan, event: yellow, news: green });
    expect(await card(s, 'Ship Showdown 2956: The Finals').locator('.patch-metrics').count()).toBe(0);
    expect(await card(s, 'Galactapedia Update').locator('.patch-metrics').textContent()).toBe(' 7');

    const galactapedia = card(s, 'Galactapedia Update');
    await galactapedia.getByRole('button', { name: 'Read' }).click();
    await expect.poll(() => galactapedia.locator('.article-content').textContent()).toContain(
      'Twelve new entries cover the systems of the empire.',
    );
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('news.png'), fullPage: true });
  });
});
