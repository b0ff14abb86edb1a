// The home page's live lines in a real browser: the feed counts and the status
// line from the fake services, and the unread dot of a stored unread state.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';
import { knownButNewestScript } from './unreadSeed';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const dotColour = (element: Element) => getComputedStyle(element).backgroundColor;

describe('home page', () => {
  it('a first start shows the fixtures\' counts and status, and no unread dot', async () => {
    session = await openPreview();
    const { page } = session;
    const card = (name: string) => page.getByRole('button', { name, exact: true });
    await expect.poll(() => card('Announcements').textContent()).toContain('4 recent posts');
    await expect.poll(() => card('Patch Notes').textContent()).toContain('4 recent posts');
    await expect.poll(() => card('News').textContent()).toContain('5 recent articles');
    const statusLine = card('Server Status').locator('.category-card__meta--maintenance');
    await expect.poll(() => statusLine.textContent()).toBe('Scheduled Maintenance In Progress');
    // maintenance is yellow on the home card, blue in the hero's pill
    expect(await statusLine.locator('.category-card__meta-dot').evaluate(dotColour)).toBe('rgb(242, 201, 76)');
    expect(await page.locator('.category-card__unread').count()).toBe(0);

    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('home-counts.png'), fullPage: true });
    await page.setViewportSize({ width: 700, height: 900 });
    await page.screenshot({ path: artifactPath('home-counts-700.png'), fullPage: true });

    await card('Server Status').click();
    expect(await page.locator('.status-hero .status-pill .level-dot').evaluate(dotColour)).toBe('rgb(121, 184, 255)');
  });

  it('a stored unread state gives the Announcements card its dot until the post is opened', async () => {
    session = await openPreview({ initScript: knownButNewestScript });
    const { page } = session;
    const unreadCard = page.getByRole('button', { name: 'Announcements, 1 unread update', exact: true });
    await expect.poll(() => unreadCard.count()).toBe(1);
    expect(await unreadCard.locator('.category-card__unread').getAttribute('title')).toBe('1 unread update');
    expect(await page.locator('.category-card__unread').count()).toBe(1);

    // opening the unread post in its view clears the dot, and a reload keeps it clear
    await unreadCard.click();
    const newest = page.locator('.update-card', { has: page.getByRole('heading', { name: 'Invictus Launch Week 2956 Schedule' }) });
    await expect.poll(() => newest.getAttribute('class')).toContain('update-card--unread');
    await newest.getByRole('button', { name: 'Read' }).click();
    await expect.poll(() => newest.getAttribute('class')).not.toContain('update-card--unread');
    await page.getByRole('button', { name: 'Home', exact: true }).click();
    const readCard = page.getByRole('button', { name: 'Announcements', exact: true });
    await expect.poll(() => readCard.count()).toBe(1);
    expect(await page.locator('.category-card__unread').count()).toBe(0);
    await page.reload();
    await expect.poll(() => readCard.textContent()).toContain('4 recent posts');
    expect(await page.locator('.category-card__unread').count()).toBe(0);
  });
});
