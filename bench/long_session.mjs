// A long session in the window: the views opened one after another from the
// home page, N times, with a page-wide refresh (what the page's timers do
// while the window sits in the tray) after every switch, or every
// --refresh-every switches (0: none); every 100 switches, the memory of the
// web process (its own: private and anonymous pages, and its PSS), of the
// program and of the network process, from /proc/<pid>/smaps_rollup; then
// again after a time left idle. The views read the browser tests' fixtures
// from a loopback fake, as the window tests do; one round of every view comes
// first (each view's code loaded). Prints one JSON object with the machine's
// load before and after.
// It drives the window through WebDriver, so it needs a build that allows
// automation (-DKELDRA_AUTOMATION=ON): a release-like one for figures, e.g.
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRA_AUTOMATION=ON
//   node bench/long_session.mjs [--switches N] [--refresh-every N] [--idle SECONDS]
//                               [--views ID,ID] [PROGRAM]
// (defaults: 1000 switches, a refresh every switch, 60 s idle, every view,
// build/bench/src/lib/keldra). One switch is one view opened from home and
// shown with its data.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import { drive, endRun, makeHome, sleep } from '../tests/desktop/harness.mjs';
import { viewsFake } from '../tests/desktop/viewsFake.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return Number(value);
};
const switches = option('--switches', 1000);
const idleSeconds = option('--idle', 60);
const refreshEvery = option('--refresh-every', 1);
const viewsAt = args.indexOf('--views');
const only = viewsAt < 0 ? null : args.splice(viewsAt, 2)[1].split(',');
const sampleEvery = 100;
const app = args[0] ?? 'build/bench/src/lib/keldra';
if (!fs.existsSync(app)) {
  console.error(`missing ${app}: build it with -DKELDRA_AUTOMATION=ON`);
  process.exit(1);
}

// Without a display: again under Xvfb and a private D-Bus session, as the
// window tests run; their services' output goes to standard error.
if (!process.env.DISPLAY) {
  const again = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1400x900x24',
    process.execPath, ...process.argv.slice(1)], { stdio: ['ignore', 'pipe', 'inherit'], maxBuffer: 16 << 20 });
  const out = again.stdout.toString();
  const json = out.slice(out.indexOf('{\n'));
  process.stdout.write(json);
  if (out.length > json.length) process.stderr.write(out.slice(0, out.length - json.length));
  process.exit(again.status ?? 1);
}

// The processes of the program started in `home`, by kind.
const processKinds = { keldra: 'ui', WebKitWebProces: 'web', WebKitNetworkPr: 'network' };
function processesOf(home) {
  const found = {};
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const kind = processKinds[fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim()];
      if (!kind) continue;
      const env = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (env.includes(`XDG_RUNTIME_DIR=${home.dirs.run}`)) (found[kind] ??= []).push(Number(pid));
    } catch {
      // a process that ended meanwhile
    }
  }
  return found;
}

// MiB of one process's memory: PSS, its private pages and its anonymous ones.
const mib = (kb) => Math.round(kb / 102.4) / 10;
function memoryOf(pid) {
  const rollup = Object.fromEntries(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n')
    .map((line) => line.match(/^(\w+):\s+(\d+) kB/)).filter(Boolean).map(([, key, kb]) => [key, Number(kb)]));
  return { pss: mib(rollup.Pss), private: mib(rollup.Private_Clean + rollup.Private_Dirty), anon: mib(rollup.Anonymous) };
}
function sample(home, count) {
  const found = processesOf(home);
  const one = (kind) => (found[kind]?.length === 1 ? memoryOf(found[kind][0]) : null);
  return { switches: count, web: one('web'), ui: one('ui'), network: one('network') };
}

const load = () => os.loadavg().map((l) => Math.round(l * 100) / 100);
const loadBefore = load();
const started = Date.now();
const home = makeHome('keldra-long-session-');
const fake = await viewsFake(home);
let program;
const samples = [];
let idle = null;
let cards = [];
try {
  program = await drive(app, fake.env(home.env), { webFakes: [fake] });
  const { exec } = program;
  // One round of the home cards first, each view opened once (its code
  // loaded), which also names the card of each view. The cards are looked up
  // in a live collection: WebKitGTK keeps what a querySelectorAll found.
  const round = (indexes) => exec(`const [indexes, done] = arguments;
    const settled = () => {
      const shell = document.querySelector('.app-shell');
      return shell && shell.dataset.view !== 'home' && document.querySelector('.app-view')?.childElementCount > 0
        && !document.querySelector('.spin, .inline-loading');
    };
    const step = (when, then) => (when() ? then() : setTimeout(() => step(when, then), 10));
    const shown = [];
    const next = (at) => {
      if (at === indexes.length) return done(shown);
      document.querySelector('.hero-actions .home-button')?.click();
      step(() => document.getElementsByClassName('category-card').length > indexes[at], () => {
        document.getElementsByClassName('category-card')[indexes[at]].click();
        step(settled, () => {
          shown.push(document.querySelector('.app-shell').dataset.view);
          next(at + 1);
        });
      });
    };
    next(0);`, [indexes]);
  const cardCount = await exec("arguments[0](document.getElementsByClassName('category-card').length)");
  const all = [...Array(cardCount).keys()];
  const ids = await round(all);
  const chosen = only ? all.filter((i) => only.includes(ids[i])) : all;
  if (chosen.length === 0) throw new Error(`no view of ${only} among ${ids}`);
  cards = chosen.map((i) => ids[i]);
  // a page-wide refresh, as the page's timers do while a user is away
  const refresh = () => exec(`window.__KELDRA_BRIDGE__.__emit({ event: 'tray-refresh', payload: null });
    arguments[0](true);`);
  samples.push(sample(home, 0));
  // in one call the switches up to the next refresh, sample or end
  const step = refreshEvery > 0 ? refreshEvery : chosen.length;
  for (let done = 0; done < switches;) {
    const count = Math.min(step - (done % step), switches - done, sampleEvery - (done % sampleEvery));
    await round(Array.from({ length: count }, (_, i) => chosen[(done + i) % chosen.length]));
    done += count;
    if (refreshEvery > 0 && done % refreshEvery === 0) await refresh();
    if (done % sampleEvery === 0 || done === switches) samples.push(sample(home, done));
  }
  await exec("document.querySelector('.hero-actions .home-button')?.click(); arguments[0](true);");
  await sleep(idleSeconds * 1000);  // left alone, as a user leaves the window
  idle = { seconds: idleSeconds, ...sample(home, switches) };
} catch (error) {
  console.error(error.stack);
  process.exitCode = 1;
} finally {
  await endRun(program, home, fake);
}

// MiB the web process's own memory grew per 100 switches after the first 100.
const first = samples.find((s) => s.switches === sampleEvery);
const last = samples.at(-1);
const per100 = (key) => (first && last.switches > first.switches
  ? Math.round(((last.web[key] - first.web[key]) / ((last.switches - first.switches) / 100)) * 10) / 10 : null);
console.log(JSON.stringify({
  program: app, switches, views: cards, sampleEvery, refreshEvery,
  webGrowthPer100AfterFirst100: { private: per100('private'), anon: per100('anon'), pss: per100('pss') },
  samples, idle, seconds: Math.round((Date.now() - started) / 1000),
  load: { before: loadBefore, after: load() },
}, null, 2));
