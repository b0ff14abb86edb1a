// The Starter Guides view in a real browser. First the cleaning on its own:
// article bodies built from a table of hostile markup (one article per case and
// one with all of them), each expanded and every element in it hovered,
// focused and clicked; nothing may run, load a beacon, open a dialog or a page,
// or move the app. Then the guides from the fake help centre: two pages, the
// topics, a video started on request, and a failed refresh over the stored list.
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import hostileBodies from '../fixtures/guides/hostile-bodies.json' with { type: 'json' };
import { artifactPath, closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;
let expectedOffLoopback: string[] = [];

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended, expectedOffLoopback);
  expectedOffLoopback = [];
});

const firstPage = '/api/rsi-guides/api/v2/help_center/en-us/categories/360000783053/articles.json?per_page=100';
const allowedTags = new Set([
  'p', 'div', 'span', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'strong', 'b', 'em', 'i', 'u', 's', 'br',
  'hr', 'blockquote', 'pre', 'code', 'a', 'img', 'figure', 'figcaption', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
  'video', 'audio', 'source',
]);
const allowedAttributes = new Set(['href', 'src', 'alt', 'title', 'id', 'colspan', 'rowspan', 'loading', 'controls', 'type']);

async function openGuides(page: Page) {
  await page.getByRole('button', { name: 'Starter Guides' }).click();
}

// Hovers, focuses and clicks every element of the article's cleaned body,
// then waits until its pictures have loaded or failed (their handlers, had
// they survived, would have run by then). Gives what the body holds.
async function exercise(page: Page, id: number) {
  return page.evaluate(async (id) => {
    const content = document.querySelector(`#guide-${id} .guide-content`)!;
    for (const element of content.querySelectorAll<HTMLElement>('*')) {
      for (const type of ['mouseover', 'mouseenter', 'mousemove']) element.dispatchEvent(new MouseEvent(type, { bubbles: true }));
      element.focus();
      element.click();
    }
    // pictures load lazily: each is brought into view before it is waited for
    for (const picture of content.querySelectorAll('img')) {
      if (picture.complete) continue;
      const settled = new Promise((done) => ['load', 'error'].forEach((type) => picture.addEventListener(type, done)));
      picture.scrollIntoView();
      await settled;
    }
    const elements = [...content.querySelectorAll('*')];
    return {
      tags: [...new Set(elements.map((element) => element.localName))],
      attributes: [...new Set(elements.flatMap((element) => element.getAttributeNames()))],
      hrefs: elements.map((element) => element.getAttribute('href')).filter((href) => href !== null),
      srcs: elements.map((element) => element.getAttribute('src')).filter((src) => src !== null),
      media: [...content.querySelectorAll('a')].filter((a) => a.textContent === 'Open original media').map((a) => a.href),
      videos: document.querySelectorAll(`#guide-${id} .guide-video`).length,
    };
  }, id);
}

describe('the Starter Guides view', () => {
  it('cleans hostile article bodies: nothing runs, only allowed markup stays', async () => {
    session = await openPreview();
    const { page, context, services } = session;
    const dialogs: string[] = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    let newPages = 0;
    context.on('page', () => (newPages += 1));
    const cases = hostileBodies as [string, string][];
    const articles = [...cases, ['everything at once', cases.map(([, body]) => body).join('')]].map(([name, body], index) => ({
      id: 2000 + index,
      title: `Hostile ${name}`,
      body,
      updated_at: '2026-02-01T10:00:00Z',
    }));
    services.setAnswer(firstPage, { status: 200, body: { articles, next_page: null } });
    const address = page.url();
    await openGuides(page);

    for (const { id, title } of articles) {
      const summary = page.locator(`button.guide-summary[aria-controls="guide-${id}"]`);
      await summary.click();
      await page.locator(`#guide-${id} .guide-content`).waitFor({ state: 'attached' });
      const held = await exercise(page, id);
      const what = { message: title };
      expect(await page.evaluate(() => (window as { __hostile?: unknown }).__hostile), title).toBeUndefined();
      expect(held.tags.filter((tag) => !allowedTags.has(tag)), title).toEqual([]);
      expect(held.attributes.filter((name) => !allowedAttributes.has(name)), title).toEqual([]);
      expect(held.hrefs.filter((href) => !href.startsWith('https://') && !href.startsWith('#')), title).toEqual([]);
      expect(held.srcs.filter((src) => !src.startsWith('https://')), title).toEqual([]);
      if (title.endsWith('frames') || title.endsWith('at once')) {
        // the unlisted host and the lookalike stay as links only; http and data: go;
        // the srcdoc frame, having no address, links the guide itself
        expect(held.media, title).toEqual([
          'https://frames.example.invalid/embed/1',
          'https://www.youtube.com.example.invalid/embed/dQw4w9WgXcQ',
          `https://support.robertsspaceindustries.com/hc/en-us/articles/${id}`,
        ]);
        expect(held.videos, title).toBe(0);
      }
      if (title.endsWith('allowed content') || title.endsWith('at once')) {
        const content = page.locator(`#guide-${id} .guide-content`);
        expect(await content.locator('p').first().textContent(), title).not.toBe('');
        expect(await content.locator('td[colspan="2"]').textContent(), title).toBe('A wide cell');
        const picture = content.locator('img[alt="A lazy picture"]');
        expect(await picture.getAttribute('loading'), title).toBe('lazy');
        expect(await content.locator('video[controls]').count(), title).toBe(1);
        await page.evaluate(() => window.scrollTo(0, 0));
        await content.getByText('Jump far').click();
        // scrolled inside the page, the heading in view, the address untouched
        const heading = content.getByText('The far heading');
        await expect
          .poll(() => heading.evaluate((h) => window.scrollY > 0 && h.getBoundingClientRect().bottom <= window.innerHeight), what)
          .toBe(true);
      }
      await summary.click();
    }

    expect(dialogs).toEqual([]);
    expect(newPages).toBe(0);
    expect(page.url()).toBe(address);
    expect(services.requests.filter((request) => request.url?.includes('__beacon'))).toEqual([]);
    expect(await page.evaluate(() => document.getElementById === Document.prototype.getElementById)).toBe(true);
    expect(await page.evaluate(() => (window as { __hostile?: unknown }).__hostile)).toBeUndefined();
  });

  it('reads two pages of guides, plays a video on request and keeps the list over a failed refresh', async () => {
    session = await openPreview();
    const { page, services } = session;
    await openGuides(page);
    const note = page.locator('.guides-browser .player-market-note');
    await expect.poll(() => note.textContent()).toBe(
      '5 guides · Guide dates are supplied by RSI. Game mechanics may change between patches.',
    );
    const guideReads = () => services.requests.filter((request) => request.url?.startsWith('/api/rsi-guides'));
    expect(guideReads().map((request) => request.url)).toEqual([
      firstPage,
      '/api/rsi-guides/api/v2/help_center/en-us/categories/360000783053/articles.json?page=2&per_page=100',
    ]);
    expect(await page.locator('.guide-group h3').allTextContents()).toEqual([
      'Getting Started',
      'Ships & Travel',
      'Activities',
      'Equipment & Daily Life',
      'Community',
    ]);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('keldra:guides:v1') ?? 'null'));
    expect(stored.guides.map((guide: { id: number }) => guide.id)).toEqual([1001, 1002, 1005, 1006, 1007]);
    expect(await page.locator('.guide-row', { hasText: 'Missions and Contracts' }).textContent()).toContain(
      'Update date unavailable',
    );

    await page.getByRole('button', { name: /Your First Ship/ }).click();
    const ship = page.locator('#guide-1002');
    expect(await ship.locator('.guide-content a').textContent()).toBe('Open original media');
    expect(await ship.locator('iframe').count()).toBe(0);
    await ship.getByRole('button', { name: 'Play video 1' }).click();
    const embed = 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ';
    expect(await ship.locator('.guide-video iframe').getAttribute('src')).toBe(embed);
    // the frame's one request leaves loopback: the harness stops and records it
    await expect.poll(() => session!.offLoopback).toEqual([embed]);
    expectedOffLoopback = [embed];
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: artifactPath('guides.png'), fullPage: true });

    services.setErrorStatus(500);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await expect
      .poll(() => page.locator('.guides-browser [role="alert"]').textContent())
      .toBe('RSI guides returned 500. Showing cached guides; media requires internet access.');
    expect(await page.locator('.guide-row').count()).toBe(5);
    expect(await note.textContent()).toMatch(/^5 guides/);
  });
});
