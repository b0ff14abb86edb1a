// The Blueprints view in a real browser against the fake services: the paged
// download with its pinned version, the marks across a reload, the recipe and
// mission panels, and an empty list.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const version = '4.2.0-LIVE.9876543';
const missionPath = `/api/sc-wiki/missions/9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a?version=${version}`;
const pagePath = (n: number, pinned = '') =>
  `/api/sc-wiki/blueprints?page%5Bsize%5D=200&page%5Bnumber%5D=${n}${pinned ? `&version=${pinned}` : ''}`;

const status = (s: PreviewSession) => s.page.locator('.bp-status').textContent();
const row = (s: PreviewSession, name: string) => s.page.locator('.bp-row', { has: s.page.getByRole('heading', { name, exact: true }) });

async function openBlueprints(s: PreviewSession): Promise<void> {
  await s.page.getByRole('button', { name: 'Blueprints', exact: true }).click();
  await expect.poll(() => s.page.locator('.app-shell').getAttribute('data-view')).toBe('blueprints');
}

describe('blueprints view', () => {
  it('downloads every page of the pinned version, keeps marks over a reload and opens the recipe and mission panels', async () => {
    session = await openPreview();
    const s = session;
    const { page, services } = s;
    // the last page waits until the test has seen the progress
    let release: () => void = () => undefined;
    const released = new Promise<void>((resolve) => (release = resolve));
    await page.route(/blueprints\?.*page%5Bnumber%5D=3/, async (route) => {
      await released;
      await route.fallback();
    });
    await openBlueprints(s);
    await expect.poll(() => status(s)).toBe('Loading blueprints (3 received)...');
    release();
    await expect.poll(() => status(s)).toMatch(new RegExp(`^4 results \\| ${version.replace(/\./g, '\\.')} \\| Updated .+`));
    expect(services.requests.filter((r) => r.url.startsWith('/api/sc-wiki/blueprints?')).map((r) => r.url)).toEqual([
      pagePath(1),
      pagePath(2, version),
      pagePath(3, version),
    ]);
    expect(await page.locator('.bp-row h3').allTextContents()).toEqual([
      'Arclight Pistol',
      'Karna Rifle',
      'MedPen',
      'Unknown output (bp_ration)',
    ]);

    await row(s, 'Karna Rifle').getByLabel('Owned').check();
    await page.reload();
    await openBlueprints(s);
    await expect.poll(() => status(s)).toMatch(/^4 results/);
    expect(await row(s, 'Karna Rifle').getByLabel('Owned').isChecked()).toBe(true);
    expect(await row(s, 'MedPen').getByLabel('Owned').isChecked()).toBe(false);

    // a briefing with markup that would load and run something in a live document
    services.setAnswer(missionPath, {
      body: {
        data: {
          uuid: '9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a',
          game_version: version,
          title: 'Hired Muscle',
          description: '<img src="/briefing-picture.png" onerror="window.__briefingRan = true"><p>Go</p>',
          faction: { name: 'Headhunters' },
        },
      },
    });
    const rifle = row(s, 'Karna Rifle');
    await rifle.getByText('Recipe & acquisition').click();
    await expect.poll(() => rifle.locator('.bp-tree').first().textContent()).toContain('Barrel: Select 1 of 3');
    await rifle.getByText('Faction, reputation & prerequisites').click();
    await expect.poll(() => rifle.locator('.bp-facts').textContent()).toContain('Headhunters');
    await rifle.getByText('Mission briefing').click();
    expect(await rifle.locator('.bp-briefing p').textContent()).toBe('Go');
    expect(await page.locator('.blueprints-view img').count()).toBe(0);
    expect(await page.evaluate(() => (window as { __briefingRan?: boolean }).__briefingRan)).toBeUndefined();
    expect(services.requests.some((r) => r.url === '/briefing-picture.png')).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem('keldra:ui-state:v1:blueprints.expanded'))).toBe(
      JSON.stringify(['3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b']),
    );
    await page.screenshot({ path: artifactPath('blueprints.png'), fullPage: true });
  });

  it('shows the no-match line for an empty first page', async () => {
    session = await openPreview();
    const s = session;
    s.services.setAnswer(pagePath(1), { body: { data: [], meta: { last_page: 1 } } });
    await openBlueprints(s);
    await expect.poll(() => s.page.getByText('No matching blueprints. Change the filters or refresh the database.').count()).toBe(1);
    expect(await status(s)).toMatch(/^0 results \| Updated /);
    expect(await s.page.locator('.bp-row').count()).toBe(0);
  });
});
