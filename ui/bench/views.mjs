// The page's views at real size in headless Chromium, against the loopback fake
// services filled with a seeded real-size set: opening each view (click to the
// painted frame with its list), each keystroke of a typed word in its search
// field (key to the next painted frame), each kind of Trade Routes choice, a
// bare input in the same page as the floor, the route engine's first and later
// calls (each run's in a fresh process), and the machine's load. Run by hand
// after the fake-services build (`npm run build:fake-services` in ui/):
//   node bench/views.mjs [--runs N] [--page DIR] > ../build/bench-views.json
// Prints one JSON object (ms); nothing leaves loopback.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { startFakeServices } from '../test/fake-services.mjs';
import { openBenchBrowser } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 && Number(args[runsAt + 1]) > 0 ? Math.floor(Number(args[runsAt + 1])) : 5;
// another build of the page to serve, e.g. one of an earlier commit to compare with
const pageAt = args.indexOf('--page');
const pageRoot = pageAt >= 0 ? args[pageAt + 1] : join(here, '..', '..', 'build', 'ui-test');
// a quick typist: the next key comes this long after the last one painted
const typingGapMs = 90;
const seed = 40;

const load = () => readFileSync('/proc/loadavg', 'utf8').trim().split(/\s+/).slice(0, 3).map(Number);
const loadAtStart = load();

const { realSizeAnswer } = (await runnerImport(join(here, '../test/realSizeSet.ts'))).module;

// A word of each view's names, typed into its search field.
const searchWords = { Ships: ['mercury'], Components: ['glacier'], Blueprints: ['medical'], Market: ['iodine'] };

// The engine on the same market, each run in a fresh process of its own
// (bench/engineCold.mjs): its first call there is cold.
function engineFigures() {
  const results = Array.from({ length: runs }, () =>
    JSON.parse(
      execFileSync(process.execPath, ['--expose-gc', join(here, 'engineCold.mjs')], { cwd: join(here, '..'), encoding: 'utf8' }),
    ),
  );
  const cold = results.map((result) => result.coldMs);
  return {
    prices: results[0].prices,
    terminals: results[0].terminals,
    coldMs: summary(cold),
    coldRunsMs: cold,
    warm: summary(results.flatMap((result) => result.warmMs)),
  };
}

const round = (ms) => Number(ms.toFixed(1));
function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { n: sorted.length, medianMs: round(at(0.5)), p90Ms: round(at(0.9)), maxMs: round(sorted[sorted.length - 1]) };
}

// In the page: arm() waits for the next user event and resolves, once `ready`
// holds, with the time from that event to the frame painted after it.
const meterScript = `
  (() => {
    let armed = null;
    const afterPaint = (done) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = done;
      channel.port2.postMessage(0);
    });
    const start = (event) => {
      if (!armed || armed.start !== null) return;
      const current = armed;
      current.start = event.timeStamp;
      const finish = () => {
        if (!current.ready()) return false;
        afterPaint(() => current.done(performance.now() - current.start));
        return true;
      };
      if (finish()) return;
      const watcher = new MutationObserver(() => finish() && watcher.disconnect());
      watcher.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    };
    for (const type of ['pointerdown', 'mousedown', 'keydown', 'input', 'change', 'click']) addEventListener(type, start, true);
    window.__meter = {
      arm(selector) {
        armed = { start: null, ready: () => !selector || document.querySelector(selector) !== null };
        window.__meter.result = new Promise((done) => (armed.done = done));
      },
    };
  })();
`;

const views = [
  { name: 'Ships', button: 'Ships', list: '.ship-card', field: 'Search ships' },
  { name: 'Components', button: 'Ship Components', list: '.component-card', field: 'Search components' },
  { name: 'Blueprints', button: 'Blueprints', list: '.bp-row', field: 'Blueprint or ingredient' },
  { name: 'Market', button: 'Market', list: '.market-row', field: 'Search commodities' },
  { name: 'Trade Routes', button: 'Trade Routes', list: '.trade-route', field: 'Available funds (aUEC)' },
];

const services = await startFakeServices({ root: pageRoot, fixtures: join(here, '..', 'test', 'fixtures') });
const browser = await openBenchBrowser();
try {
  const { page } = browser;
  // the set's answers by preview address, made once each; other requests reach the fixtures
  const made = new Map();
  await page.route('**/api/**', (route) => {
    const { pathname, search } = new URL(route.request().url());
    if (!made.has(pathname + search)) {
      const answer = realSizeAnswer(pathname + search, seed);
      made.set(pathname + search, answer === undefined ? null : JSON.stringify(answer));
    }
    const body = made.get(pathname + search);
    return body === null ? route.continue() : route.fulfill({ status: 200, contentType: 'application/json', body });
  });
  await page.addInitScript(meterScript);
  await page.goto(`${services.origin}/`);
  await page.getByRole('button', { name: 'Ships', exact: true }).waitFor();
  const settle = () =>
    page.evaluate(() => new Promise((done) => requestIdleCallback(() => requestIdleCallback(done, { timeout: 1000 }), { timeout: 1000 })));
  // One measured action: `act` makes the user event, `selector` is what the frame must show.
  const measure = async (act, selector) => {
    await page.evaluate((s) => window.__meter.arm(s), selector ?? null);
    await act();
    return page.evaluate(() => window.__meter.result);
  };
  const typeWord = async (locator, word, into) => {
    for (const key of word) {
      into.push(await measure(() => locator.press(key)));
      await page.waitForTimeout(typingGapMs);
    }
    await locator.fill('');
    await settle();
  };
  const goHome = async () => {
    await page.getByRole('button', { name: 'Home', exact: true }).click();
    await page.getByRole('button', { name: 'Ships', exact: true }).waitFor();
    await settle();
  };

  // the floor: a plain input outside the page's React tree
  await page.evaluate(() => document.body.insertAdjacentHTML('afterbegin', '<input id="bench-floor" aria-label="floor">'));
  const floor = [];
  for (let run = 0; run < runs; run += 1) await typeWord(page.locator('#bench-floor'), 'freight', floor);
  await page.evaluate(() => document.getElementById('bench-floor')?.remove());
  const floorFigures = summary(floor);

  const figures = {};
  for (const view of views) {
    // the first opening waits for the view's data to arrive; it is not timed
    await page.getByRole('button', { name: view.button, exact: true }).click();
    await page.locator(view.list).first().waitFor({ timeout: 120_000 });
    await settle();
    await goHome();
    const open = [];
    for (let run = 0; run < runs; run += 1) {
      open.push(await measure(() => page.getByRole('button', { name: view.button, exact: true }).click(), view.list));
      await settle();
      if (run < runs - 1) await goHome();
    }
    const field = view.name === 'Trade Routes' ? page.getByLabel(view.field) : page.getByPlaceholder(view.field, { exact: true });
    const words = view.name === 'Trade Routes' ? ['250000'] : searchWords[view.name];
    const keys = [];
    for (let run = 0; run < runs; run += 1) for (const word of words) await typeWord(field, word, keys);
    const keystroke = summary(keys);
    // against the bare input of this run, for a loaded machine
    keystroke.medianXFloor = Number((keystroke.medianMs / floorFigures.medianMs).toFixed(1));
    keystroke.p90XFloor = Number((keystroke.p90Ms / floorFigures.p90Ms).toFixed(1));
    figures[view.name] = { open: summary(open), words, keystroke };
    console.error(view.name, JSON.stringify(figures[view.name]));
    if (view.name === 'Trade Routes') figures[view.name].choices = await routeChoices(page, measure, settle);
    await goHome();
  }

  console.log(
    JSON.stringify({
      benchmark: 'views at real size',
      runs,
      typingGapMs,
      loadAtStart,
      loadAtEnd: load(),
      cores: (await import('node:os')).cpus().length,
      floor: floorFigures,
      views: figures,
      engine: engineFigures(),
    }),
  );
} finally {
  await browser.close();
  await services.close();
}

// Each kind of choice in the Trade Routes view, back and forth between two values.
async function routeChoices(page, measure, settle) {
  const select = (name) => page.getByRole('combobox', { name, exact: true });
  const valuesOf = (name) => select(name).locator('option').evaluateAll((options) => options.map((option) => option.value));
  const ships = (await valuesOf('Ship')).filter(Boolean);
  const pairs = {
    ship: [await select('Ship').inputValue(), ships.find((id) => id !== '') ?? ''],
    'origin system': ['', await select('Origin system').inputValue()],
    'destination system': ['', await select('Destination system').inputValue()],
    sort: ['roi', 'unit-profit', 'cargo', 'profit'],
  };
  if (pairs.ship[0] === pairs.ship[1]) pairs.ship[1] = ships[1] ?? ships[0];
  const choices = {};
  for (const [kind, values] of Object.entries(pairs)) {
    const name = { ship: 'Ship', 'origin system': 'Origin system', 'destination system': 'Destination system', sort: 'Sort by' }[kind];
    const times = [];
    for (let run = 0; run < runs; run += 1) {
      for (const value of values) {
        times.push(await measure(() => select(name).selectOption(value)));
        await settle();
      }
    }
    choices[kind] = summary(times);
  }
  const toggle = page.locator('label.trade-toggle');
  const times = [];
  for (let run = 0; run < 2 * runs; run += 1) {
    times.push(await measure(() => toggle.click()));
    await settle();
  }
  choices['loading switch'] = summary(times);
  return choices;
}
