// The Organizations view in a real browser against the fake publisher pages:
// paging, the submitted filters, the exact-SID look-up, the dialog with its
// roster, favourites across a reload and a failing directory.
import { afterEach, describe, expect, it } from 'vitest';
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

const listing = '/api/rsi-organizations/en/community/orgs/listing';

// A first results page of 30 organisations, ORG01 the largest.
function firstPage(): string {
  const cells = Array.from({ length: 30 }, (_, i) => {
    const sid = `ORG${String(i + 1).padStart(2, '0')}`;
    return `<div class="org-cell"><a href="/orgs/${sid}"><span class="identity"><span class="name">Org number ${i + 1}</span><span class="symbol">${sid}</span></span>
      <span class="infoitem"><span class="label">Members:</span><span class="value">${3000 - i * 10} members</span></span></a></div>`;
  });
  return `<!doctype html><html><body><div id="orgs-search-listing">${cells.join('\n')}</div></body></html>`;
}

const heading = (s: PreviewSession) => s.page.locator('.organizations-heading strong').textContent();
const directoryRequests = (s: PreviewSession) =>
  s.services.requests.map((r) => r.url as string).filter((url) => url.startsWith('/api/rsi-organizations/'));

async function openOrganizations(s: PreviewSession) {
  await s.page.getByRole('button', { name: 'Organizations', exact: true }).click();
  await expect.poll(() => s.page.locator('.app-shell').getAttribute('data-view')).toBe('organizations');
}

// The preview on the Organizations view, its first page of 30 shown.
async function openDirectory(): Promise<PreviewSession> {
  session = await openPreview();
  const s = session;
  s.services.setAnswer(`${listing}?page=1&sort=size_desc`, { type: 'text/html', body: firstPage() });
  await openOrganizations(s);
  await expect.poll(() => heading(s)).toBe('30 of 30 results loaded');
  return s;
}

describe('organizations view', () => {
  it('pages the directory, searches with the submitted filters and finds an exact SID with its roster', async () => {
    const s = await openDirectory();
    const { page } = s;

    await page.getByRole('button', { name: 'Load more organizations' }).click();
    await expect.poll(() => heading(s)).toBe('31 of 31 results loaded');
    expect(directoryRequests(s)).toContain(`${listing}?page=2&sort=size_desc`);
    expect(await page.getByText('Renamed First Org').count()).toBe(1);
    expect(await page.getByText('Org number 1', { exact: true }).count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Load more organizations' }).count()).toBe(0);

    const field = page.getByPlaceholder('Organization name or Spectrum ID');
    await field.fill('red fox');
    await page.getByLabel('Archetype').selectOption('pmc');
    await page.getByRole('button', { name: 'Search', exact: true }).click();
    await expect.poll(() => heading(s)).toBe('1 of 1 results loaded');
    expect(directoryRequests(s)).toContain(`${listing}?page=1&sort=size_desc&search=red+fox&model%5B%5D=pmc`);
    await page.screenshot({ path: artifactPath('organizations.png'), fullPage: true });

    await page.getByRole('button', { name: 'Reset', exact: true }).click();
    await expect.poll(() => heading(s)).toBe('30 of 30 results loaded');
    await field.fill('abcd');
    await field.press('Enter');
    await expect.poll(() => heading(s)).toBe('2 of 2 results loaded');
    expect(directoryRequests(s)).toContain('/api/rsi-organizations/en/orgs/ABCD');
    const row = page.locator('.organization-row', { hasText: 'Alpha Bravo Charlie Delta' });
    expect(await page.locator('.organization-row__identity span').allTextContents()).toEqual(['ABCDE', 'ABCD']);

    await row.locator('.organization-row__main').click();
    const dialog = page.getByRole('dialog', { name: 'Alpha Bravo Charlie Delta' });
    await expect.poll(() => dialog.locator('.organization-stat-grid').count()).toBe(1);
    expect(directoryRequests(s).filter((url) => url === '/api/rsi-organizations/en/orgs/ABCD')).toHaveLength(1);
    expect(await page.evaluate(() => document.body.style.overflow)).toBe('hidden');
    expect(await dialog.locator('.organization-prose p').textContent()).toBe('We fly together.\nEvery night.');

    await dialog.getByRole('button', { name: 'Members (12)' }).click();
    const members = dialog.locator('.organization-member strong');
    await expect.poll(() => members.count()).toBe(3);
    await dialog.getByRole('button', { name: 'Load more public members' }).click();
    await expect.poll(() => members.allTextContents()).toEqual(['AMY_TRADER', 'bo_scout', 'Zed_Pilot']);
    await dialog.getByRole('button', { name: 'Load more public members' }).click();
    await expect.poll(() => dialog.locator('.organization-privacy-note').count()).toBe(1);
    expect(await dialog.getByText('Load more public members').count()).toBe(0);
    expect(await dialog.getByText('3 public profiles loaded / 12 members reported by RSI').count()).toBe(1);
    await page.screenshot({ path: artifactPath('organization-dialog-members.png') });

    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await page.evaluate(() => document.body.style.overflow)).toBe('');
  });

  it('keeps a favourite across a reload and keeps the rows when the directory fails', async () => {
    const s = await openDirectory();
    const { page } = s;
    await page.getByRole('button', { name: 'Save Org number 3', exact: true }).click();
    await page.reload();
    await openOrganizations(s);
    await expect.poll(() => page.getByText('Saved (1)').count()).toBe(1);
    await page.getByText('Saved (1)').click();
    expect(await heading(s)).toBe('1 of 1 saved');
    expect(await page.locator('.organization-row__identity strong').allTextContents()).toEqual(['Org number 3']);

    await page.getByRole('button', { name: 'Directory', exact: true }).click();
    await expect.poll(() => heading(s)).toBe('30 of 30 results loaded');
    s.services.setAnswer(`${listing}?page=1&sort=size_desc`, null);
    s.services.setErrorStatus(503);
    await page.getByRole('button', { name: 'Search', exact: true }).click();
    const notice = page.locator('.notice--error');
    await expect.poll(() => notice.count()).toBe(1);
    expect(await notice.textContent()).toContain('Organizations unavailable');
    expect(await notice.textContent()).toContain('RSI organization data returned 503.');
    expect(await heading(s)).toBe('30 of 30 results loaded');
    s.services.setErrorStatus(null);
  });
});
