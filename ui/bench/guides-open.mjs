// Opening a 200 KB starter guide in the browser preview: the time from the
// click on its title to its cleaned content on screen (DOMParser rework,
// DOMPurify, render, the next frame). Run by hand after the fake-services build
// (`npm run build:fake-services` in ui/):
//   node bench/guides-open.mjs [--runs N] > ../build/bench-guides.json
// Prints one JSON object; nothing leaves loopback (outside pictures are stopped).
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startFakeServices } from '../test/fake-services.mjs';
import { openBenchBrowser } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 && Number(args[runsAt + 1]) > 0 ? Math.floor(Number(args[runsAt + 1])) : 20;

// Help-centre shaped markup: sections of headings, paragraphs with links,
// lists, a table and a picture, repeated to 200 KB.
function guideBody(bytes) {
  const section = (n) =>
    `<h2 id="section-${n}">Section ${n}</h2>` +
    `<p>Before you launch, check your <a href="/hc/en-us/articles/${n}">ship's loadout</a> and <strong>fuel</strong>; ` +
    `a <a href="#section-${n + 1}">later section</a> covers quantum travel, <em>landing</em> and hangars.</p>` +
    `<ul><li>Open the mobiGlas</li><li>Select the <code>Map</code> app</li><li>Set a route to Area18</li></ul>` +
    `<table><tbody><tr><th colspan="2">Rewards ${n}</th></tr><tr><td>Delivery</td><td>5,000 aUEC</td></tr></tbody></table>` +
    `<p><img src="https://pictures.example.invalid/guide/${n}.jpg" alt="Step ${n}"></p>` +
    `<p style="color:#fff" class="wysiwyg-font-size-large" data-id="${n}">More text for the step, written the way the help centre writes it.</p>`;
  let body = '';
  for (let n = 1; body.length < bytes; n += 1) body += section(n);
  return body;
}

const body = guideBody(200 * 1024);
const services = await startFakeServices({ root: join(here, '..', '..', 'build', 'ui-test'), fixtures: join(here, '..', 'test', 'fixtures') });
services.setAnswer('/api/rsi-guides/api/v2/help_center/en-us/categories/360000783053/articles.json?per_page=100', {
  status: 200,
  body: { articles: [{ id: 1, title: 'A long guide', body, updated_at: '2026-02-01T10:00:00Z' }], next_page: null },
});
const browser = await openBenchBrowser();
try {
  const { page } = browser;
  await page.goto(`${services.origin}/`);
  await page.getByRole('button', { name: 'Starter Guides' }).click();
  await page.locator('button.guide-summary').waitFor();
  const times = [];
  for (let run = 0; run < runs; run += 1) {
    times.push(
      await page.evaluate(
        () =>
          new Promise((done) => {
            const summary = document.querySelector('button.guide-summary');
            const start = performance.now();
            summary.click();
            const shown = () => document.querySelector('.guide-content')?.childElementCount > 0;
            const finish = () => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
            if (shown()) return finish();
            const watcher = new MutationObserver(() => {
              if (!shown()) return;
              watcher.disconnect();
              finish();
            });
            watcher.observe(document.body, { childList: true, subtree: true });
          }),
      ),
    );
    // closed again: the next open cleans the body anew
    await page.locator('button.guide-summary').click();
    await page.locator('.guide-content').waitFor({ state: 'detached' });
  }
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  console.log(
    JSON.stringify({
      benchmark: 'guide click to content',
      bodyBytes: body.length,
      runs,
      medianMs: Number(at(0.5).toFixed(1)),
      p90Ms: Number(at(0.9).toFixed(1)),
      minMs: Number(sorted[0].toFixed(1)),
      maxMs: Number(sorted[sorted.length - 1].toFixed(1)),
    }),
  );
} finally {
  await browser.close();
  await services.close();
}
