// The Live Sessions view in the browser preview, on its sample history.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const closing = session;
  session = undefined;
  await closeAndCheck(closing);
});

const tiles: [label: string, title: string][] = [
  ['Sessions', 'Captured sessions'],
  ['Gameplay events', 'Gameplay events'],
  ['Credits earned', 'Credits earned'],
  ['Credits spent', 'Credits spent'],
  ['Missions complete', 'Completed missions'],
  ['Purchases', 'Purchases'],
  ['Cargo actions', 'Cargo actions'],
  ['Known locations', 'Known locations'],
];

describe('Live Sessions in the browser preview', () => {
  it('shows the sample sessions and events, filters them and opens every tile\'s drill-down', async () => {
    session = await openPreview();
    const { page } = session;
    await page.getByRole('button', { name: 'Live Sessions', exact: true }).click();
    const titles = () => page.locator('.gameplay-stream .gameplay-event__title').allTextContents();

    // the live scope follows the sample's current session 3
    await expect.poll(async () => (await titles()).length).toBe(12);
    expect(await page.locator('.session-history__item').count()).toBe(3);
    expect(await page.locator('.session-history__item.active .session-badge').textContent()).toBe('Live');
    expect(await page.locator('.tracker-banner').getAttribute('class')).toBe('tracker-banner tracker-banner--online');
    expect(await page.getByText('Indexing 126 older logs').count()).toBe(1);
    expect(await page.locator('.status-hero .status-pill').textContent()).toBe('Log Monitoring');

    await page.getByRole('tab', { name: 'All sessions' }).click();
    await expect.poll(async () => (await titles()).length).toBe(14);
    expect(await page.getByRole('heading', { name: 'All captured events' }).count()).toBe(1);

    await page.getByRole('combobox').selectOption('Commerce');
    await expect.poll(titles).toEqual(['Commodity sale', 'Commodity purchase', 'Purchased ship component']);
    await page.getByPlaceholder('Search events, items, or locations').fill('  PROCESSED ');
    await expect.poll(titles).toEqual(['Commodity sale', 'Commodity purchase']);
    expect(await page.getByText('2 matching').count()).toBe(1);
    await page.getByRole('combobox').selectOption('all');
    await page.getByPlaceholder('Search events, items, or locations').fill('');
    await expect.poll(async () => (await titles()).length).toBe(14);

    for (const [label, title] of tiles) {
      await page.getByRole('button', { name: new RegExp(`^${label}`) }).click();
      await expect.poll(() => page.locator('.gameplay-drilldown h3').textContent()).toBe(title);
      expect(await page.locator('.gameplay-group').count(), label).toBeGreaterThan(0);
    }

    // one group's records, with a record opened
    await page.getByRole('button', { name: /^Purchases/ }).click();
    await page.getByRole('button', { name: /^Ball Turret/ }).click();
    const detail = page.locator('.gameplay-group-detail');
    await expect.poll(() => detail.locator('.gameplay-event').count()).toBe(1);
    await detail.locator('.gameplay-event__toggle').click();
    expect(await detail.getByText('Sanitized source line').count()).toBe(1);

    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('live-sessions.png'), fullPage: true });
  });

  it.each([
    ['no-preference', ['keldra-spin']],
    ['reduce', []],
  ] as const)('with the motion preference %s runs the animations %j', async (reducedMotion, running) => {
    session = await openPreview({ reducedMotion });
    const { page } = session;
    await page.getByRole('button', { name: 'Live Sessions', exact: true }).click();
    // the sample's tracker is indexing, so its icon turns
    await page.getByText('Indexing 126 older logs').waitFor();
    const names = () => page.evaluate(() => document.getAnimations().map((a) => (a as CSSAnimation).animationName ?? ''));
    await expect.poll(names).toEqual(running);
  });

  it('scopes to a session chosen in the history and lays out for a narrow window', async () => {
    session = await openPreview({ viewport: { width: 420, height: 900 } });
    const { page } = session;
    await page.getByRole('button', { name: 'Live Sessions', exact: true }).click();
    await page.locator('.session-history__item').nth(1).click();
    await expect.poll(() => page.locator('.gameplay-stream .gameplay-event__title').allTextContents()).toEqual(['Commodity sale']);
    expect(await page.getByRole('tab').count()).toBe(3);
    expect(await page.getByText('Viewing one archived session').count()).toBe(1);
    const columns = await page.locator('.gameplay-summary').evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
    expect(columns).toBe(1);
    await page.screenshot({ path: artifactPath('live-sessions-narrow.png'), fullPage: true });
  });
});
