// Shared by the desktop end-to-end tests: a private home for the program,
// WebKitWebDriver driving it, and a small pass/fail tally.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentTypeOf, findFixture } from '../../ui/test/fake-services.mjs';
import { outsideSink } from './loopback.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The shared limit of a WebDriver call, a wait for an element and the harness's
// own waits: generous, as a small busy machine may take many times its quiet
// time; a passing wait ends as soon as its state is there.
export const patienceMs = 90000;

// Polls `fn` until it gives a true value or `ms` have passed; gives that value
// (false at the deadline). The limit only bounds a failure: a busy machine
// may take long, a passing wait ends as soon as the state is there.
export async function waitFor(ms, fn, every = 200) {
  for (const end = Date.now() + ms; ; await sleep(every)) {
    const value = await fn();
    if (value) return value;
    if (Date.now() >= end) return false;
  }
}

export function tally() {
  const t = { passed: 0, failed: 0 };
  t.check = (what, ok, detail = '') => {
    if (ok) t.passed++;
    else t.failed++;
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}${ok || !detail ? '' : ` (${detail})`}`);
  };
  t.finish = () => {
    console.log(`${t.passed} passed, ${t.failed} failed`);
    process.exit(t.failed === 0 ? 0 : 1);
  };
  return t;
}

// No program of the home whose runtime folder is `runDir` runs: its
// single-instance lock is free.
function instanceLockFree(runDir) {
  try {
    execFileSync('flock', ['-n', path.join(runDir, 'app.keldra.Keldra.lock'), 'true'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A temporary home with the XDG folders and a Wine prefix holding LIVE/Game.log.
export function makeHome(prefix) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const dirs = Object.fromEntries(['home', 'data', 'config', 'cache', 'run'].map((d) => [d, path.join(work, d)]));
  for (const d of Object.values(dirs)) fs.mkdirSync(d, { recursive: true, mode: 0o700 });
  const live = path.join(dirs.home, 'Games/star-citizen/drive_c/Program Files/Roberts Space Industries/StarCitizen/LIVE');
  fs.mkdirSync(path.join(live, 'logbackups'), { recursive: true });
  const env = {
    ...process.env,
    HOME: dirs.home, XDG_DATA_HOME: dirs.data, XDG_CONFIG_HOME: dirs.config, XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.run, NO_AT_BRIDGE: '1', MESA_SHADER_CACHE_DISABLE: 'true',
  };
  return {
    work, dirs, env, gameLog: path.join(live, 'Game.log'),
    database: path.join(dirs.data, 'app.keldra.Keldra', 'gameplay.sqlite3'),
    programGone: () => instanceLockFree(dirs.run),
    // the web engine's helper processes may still be writing for a moment
    // after the program ended: retried until the folder is gone
    remove: () => waitFor(patienceMs, () => {
      try {
        fs.rmSync(work, { recursive: true, force: true });
        return true;
      } catch {
        return false;
      }
    }, 250),
  };
}

// Ends a test's run: the program stopped and gone (its single-instance lock
// free), the fakes closed, the temporary home removed.
export async function endRun(program, home, ...servers) {
  await program?.stop();
  await waitFor(patienceMs, home.programGone);
  for (const server of servers) server.close();
  await home.remove();
}

// A fake browser registered in `home` for https and http links: it writes each
// address it is asked to open to a file; `openedUrls()` reads them back.
export function fakeBrowser(home) {
  const opened = path.join(home.work, 'opened.txt');
  const browser = path.join(home.work, 'fake-browser.sh');
  fs.writeFileSync(browser, `#!/bin/sh\necho "$1" >> '${opened}'\n`, { mode: 0o755 });
  fs.mkdirSync(path.join(home.dirs.data, 'applications'), { recursive: true });
  fs.writeFileSync(path.join(home.dirs.data, 'applications/fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${browser} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n`);
  fs.writeFileSync(path.join(home.dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n');
  return {
    openedUrls: () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
  };
}

const freePort = () => new Promise((resolve) => {
  const s = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

// The program's window is on the X server.
const windowShown = () => {
  try {
    execFileSync('xwininfo', ['-name', 'Keldra'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};

// WebKitWebDriver and the program it starts, in a process group of their own
// so a start that never answers can be ended whole; the last of their output
// is kept to say why.
async function startSession(app, env) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const keep = (chunk) => { output = (output + chunk).slice(-4000); };
  driver.stdout.on('data', keep);
  driver.stderr.on('data', keep);
  const endGroup = () => {
    try { process.kill(-driver.pid, 'SIGKILL'); } catch { /* already gone */ }
  };
  process.once('exit', endGroup);
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, url, body, ms = patienceMs) => {
    const r = await fetch(base + url, {
      method, headers: { 'content-type': 'application/json' }, body: body ? JSON.stringify(body) : undefined,
      signal: AbortSignal.timeout(ms),
    });
    const json = await r.json();
    if (!r.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json)}`);
    return json.value;
  };
  try {
    await waitFor(patienceMs, async () => {
      try { return (await wd('GET', '/status', undefined, 5000)).ready; } catch { return false; }
    }, 100);
    // a program that does not allow automation never answers: the time limit ends it
    const session = await wd('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } } },
    }, 120000);
    return { wd, session, driver, endGroup };
  } catch (error) {
    const shown = windowShown();
    endGroup();
    process.removeListener('exit', endGroup);
    await waitFor(patienceMs, () => instanceLockFree(env.XDG_RUNTIME_DIR), 100);
    return { error, output, shown };
  }
}

// A session's start that never answers (seen rarely on a busy machine, however
// long it was given) is tried again with a new driver and program.
const sessionAttempts = 3;

// Starts WebKitWebDriver with `env` and a session of `app`; gives the calls
// the tests need and stop() to end both. The program's outside traffic goes to
// `outside` (see loopback.mjs), which hands the web view's loads for the hosts
// of `webFakes` (httpsFake) to them.
export async function drive(app, baseEnv, { webFakes = [] } = {}) {
  const outside = await outsideSink(webFakes);
  const env = outside.env(baseEnv);
  // Outside hosts that no fake stands in for go to a closed loopback port, so
  // the page's data hooks never leave the machine (curl takes the first match).
  const connectTo = [env.KELDRA_TEST_CONNECT_TO, ':443:127.0.0.1:9'].filter(Boolean).join(',');
  let started;
  for (let attempt = 1; attempt <= sessionAttempts; attempt++) {
    started = await startSession(app, { ...env, KELDRA_TEST_CONNECT_TO: connectTo });
    if (started.session) break;
    console.log(`no session at attempt ${attempt} (${started.error.message}), ${started.shown ? 'the' : 'no'} window `
      + `showing; the driver's and the program's last output:\n${started.output}`);
  }
  if (!started.session) {
    outside.close();
    throw started.error;
  }
  const { wd, session, driver, endGroup } = started;
  const sid = session.sessionId;
  // the session's own limit of a script (30 s unless told) as patient as the calls
  await wd('POST', `/session/${sid}/timeouts`, { script: patienceMs });
  const exec = (script, args = []) => wd('POST', `/session/${sid}/execute/async`, { script, args });
  const invoke = (cmd, args = {}) => exec(
    `const done = arguments[arguments.length - 1];
     window.__KELDRA_BRIDGE__.invoke(arguments[0], arguments[1])
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`, [cmd, args]);
  await waitFor(patienceMs, () => exec('arguments[0](!!window.__KELDRA_BRIDGE__)'), 100);
  // The document's first screen is markup until App takes its place: an
  // element looked up before that would be gone by the time it is clicked.
  await waitFor(patienceMs, () => exec("arguments[0](!document.querySelector('#root[data-first-screen]'))"), 100);
  return {
    wd, sid, exec, invoke, outside, driverPid: driver.pid,
    // The page renders after the bridge is up: an element is waited for, not
    // looked up once.
    element: async (using, value, ms = patienceMs) => {
      let last;
      const found = await waitFor(ms, async () => {
        try {
          return Object.values(await wd('POST', `/session/${sid}/element`, { using, value }))[0];
        } catch (error) {
          last = error;
          return false;
        }
      }, 100);
      if (!found) throw last ?? new Error(`no element ${value}`);
      return found;
    },
    click: (id) => wd('POST', `/session/${sid}/element/${id}/click`, {}),
    // A picture for the artifacts, never a check: with the engine's compositor
    // off, WebKitWebDriver's screenshot can stall once the page holds a frame.
    screenshot: async (file) => {
      try {
        fs.writeFileSync(file, Buffer.from(await wd('GET', `/session/${sid}/screenshot`, undefined, 10000), 'base64'));
      } catch (error) {
        console.log(`(no screenshot ${path.basename(file)}: ${error.message})`);
      }
    },
    stop: async () => {
      await wd('DELETE', `/session/${sid}`, undefined, 5000).catch(() => {});
      driver.kill('SIGKILL');
      process.removeListener('exit', endGroup);
      outside.close();
    },
  };
}

// Opens a view from the home page by its card's title (none: the home page
// itself) and waits until the page shows `ready` (`settled`: with no turning
// icon or loading line left); gives whether it did.
export async function showView({ exec }, title, ready, { settled = false } = {}) {
  const click = (selector) => exec('document.querySelector(arguments[0]).click(); arguments[1](true);', [selector]);
  const shows = (selector) => exec('arguments[1](!!document.querySelector(arguments[0]))', [selector]);
  const idle = () => exec("arguments[0](!document.querySelector('.spin, .inline-loading'))");
  if (await shows('.hero-actions .home-button')) await click('.hero-actions .home-button');
  if (title) {
    const card = `button.category-card[aria-label^='${title}']`;
    await waitFor(patienceMs, () => shows(card));
    await click(card);
  }
  return waitFor(patienceMs, async () => (await shows(ready)) && (!settled || (await idle())));
}

// The views a player leaves open, as the at-rest test and the idle-CPU
// benchmark open them: the view (for the picture's name), its home card and
// what shows its data (Live Sessions: following restingHome's log, its event listed).
export const restingViews = [
  ['home', null, '.category-card'],
  ['gameplay', 'Live Sessions', '.gameplay-section:has(.tracker-banner--online):has(.gameplay-event)'],
  ['announcements', 'Announcements', 'article'],
];

// A home whose Game.log holds one event, so the tracker banner shows online.
export function restingHome(prefix) {
  const home = makeHome(prefix);
  fs.writeFileSync(home.gameLog,
    '<2025-07-11T20:00:00.000Z> [Notice] <RequestLocationInventory> Requesting inventory for Location[Stanton_ArcCorp_Area18]\n');
  return home;
}

// The page's animations that run for ever and are running now, each as its
// name and the class of what it moves.
export const runningEndlessAnimations = ({ exec }) => exec(`arguments[0](document.getAnimations()
  .filter((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations === Infinity)
  .map((a) => \`\${a.animationName ?? a.transitionProperty ?? 'script'} on .\${a.effect.target?.getAttribute('class')}\`));`);

// The program's window as the X server shows it, as a PNG (8-bit RGB): unlike
// WebDriver's screenshot this never waits on the web engine.
export const windowPicture = () => execFileSync('import', ['-window', 'Keldra', 'png24:-'], { maxBuffer: 64 << 20 });

// The window once two pictures in a row agree (the last one should they
// never), taken after the page (`exec` of drive) has drawn twice since its
// last change.
export async function steadyWindowPicture(exec) {
  await exec('requestAnimationFrame(() => requestAnimationFrame(() => arguments[0](true)))');
  let last;
  const steady = await waitFor(10000, () => {
    const now = windowPicture();
    const same = last?.equals(now);
    last = now;
    return same && now;
  }, 100);
  return steady || last;
}

export const browserFixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../ui/test/fixtures/hosts');

// The outside sites the page reads at every start (Spectrum, the service
// status and the trade-data API's ship list): every desktop test puts them on
// its fake, so no start request leaves loopback.
export const pageStartSites = ['robertsspaceindustries.com', 'status.robertsspaceindustries.com', 'api.uexcorp.space'];

// A loopback HTTPS server standing in for one host or a list of hosts, with one
// certificate made for all of them in `folder`; its `cert` is the test CA the
// program is told to trust. `answer` is a handler (req, res); an object of
// handlers by host, the other hosts answering from the browser tests' fixtures;
// or the folder of fixtures laid out as the browser fake's hosts/ folder:
// <host>/<path>[@query].<ext> (by default the browser tests' own). Every request
// is logged in `requests`.
export async function httpsFake(hosts, folder, answer = browserFixtures) {
  const names = [...new Set([hosts].flat())];
  const own = fs.mkdtempSync(path.join(folder, 'https-fake-'));
  const key = path.join(own, 'key.pem');
  const cert = path.join(own, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '2',
    '-subj', `/CN=${names[0]}`, '-addext', `subjectAltName=${names.map((n) => `DNS:${n}`).join(',')}`], { stdio: 'ignore' });
  const requests = [];
  const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }, (req, res) => {
    const host = (req.headers.host ?? '').replace(/:\d+$/, '');
    res.on('finish', () => requests.push({ host, method: req.method, url: req.url, status: res.statusCode }));
    const handler = typeof answer === 'function' ? answer : typeof answer === 'object' ? answer[host] : undefined;
    if (handler) return handler(req, res);
    answerFromFixtures(typeof answer === 'string' ? answer : browserFixtures, names, host, req, res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const connectTo = names.map((n) => `${n}:443:127.0.0.1:${server.address().port}`).join(',');
  return {
    cert, connectTo, requests, names, port: server.address().port, close: () => server.close(),
    // The program's environment with this fake trusted and in the hosts' place (test builds only).
    env: (base) => ({ ...base, KELDRA_TEST_CA: cert, KELDRA_TEST_CONNECT_TO: connectTo }),
  };
}

// Answers a request for one of `hosts` from the fixtures laid out as httpsFake's.
export async function answerFromFixtures(fixtures, hosts, host, req, res) {
  try {
    await answerFromFile(fixtures, hosts, host, req, res);
  } catch {
    if (!res.headersSent) res.writeHead(500);
    res.end();
  }
}

async function answerFromFile(fixtures, hosts, host, req, res) {
  const url = new URL(req.url, 'https://fake.invalid');
  const file = hosts.includes(host) && req.method === 'GET'
    ? await findFixture(path.join(fixtures, host), url.pathname, url.search.slice(1)).catch(() => null)
    : null;
  if (!file) {
    res.writeHead(404, { 'content-type': 'text/plain; charset=utf-8' });
    return res.end('no fixture');
  }
  res.writeHead(200, { 'content-type': contentTypeOf(file), 'cache-control': 'no-store' });
  res.end(fs.readFileSync(file));
}
