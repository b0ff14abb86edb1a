// Drives the real program through WebKitWebDriver (test build, run under Xvfb
// and a private D-Bus session) with a fake Wine prefix, a loopback HTTPS fake
// standing in for the trade-data API, and a fake browser for https links.
//   node webdriver_test.mjs <keldra binary> <artifact folder> <shell_probe binary>
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, fakeBrowser, httpsFake, makeHome, pageStartSites, sleep, tally, waitFor } from './harness.mjs';

const [app, artifacts, probe] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const check = t.check;
const home = makeHome('keldra-wd-');
const { work, gameLog } = home;
const line = (n, text) => `<2025-07-11T19:40:${String(n % 60).padStart(2, '0')}.000Z> [Notice] <SystemProbe> ${text}\n`;
fs.writeFileSync(gameLog, line(1, 'first event') + line(2, 'second event'));

// --- a fake browser registered for https and http
const { openedUrls } = fakeBrowser(home);

// --- a loopback HTTPS fake for the trade-data API, with a test CA; the sites
// the page reads at start answer from the browser tests' fixtures
const requests = [];
const fake = await httpsFake(['api.uexcorp.space', ...pageStartSites], work, {
  'api.uexcorp.space': (req, res) => {
    requests.push(req.url);
    if (req.url.startsWith('/2.0/')) {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ status: 'ok', data: [{ id: 7, name: 'Stanton' }] }));
    } else {
      res.writeHead(404);
      res.end();
    }
  },
});
const publisherRequests = (url) => fake.requests.filter((r) => r.host === 'robertsspaceindustries.com' && r.url === url);

// --- a frame of another origin (standing in for a video host), trying the bridge
const frameDir = path.join(work, 'frame');
fs.mkdirSync(frameDir);
const frameFake = await httpsFake('127.0.0.1', frameDir, (req, res) => {
  res.writeHead(200, { 'content-type': 'text/html' });
  res.end('<!doctype html><script>' +
    'const post = (m) => parent.postMessage(JSON.stringify(m), "*");' +
    'try {' +
    '  post({ stage: "start", webkit: typeof window.webkit });' +
    '  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.keldra;' +
    '  const bridge = !!window.__KELDRA_BRIDGE__;' +
    '  if (!h) post({ reached: false, bridge });' +
    '  else Promise.resolve(h.postMessage({ token: "guess", cmd: "get_gameplay_status", args: {} }))' +
    '    .then((r) => post({ reached: true, reply: r, bridge }), (e) => post({ reached: true, error: String(e), bridge }));' +
    '} catch (e) { post({ reached: false, thrown: String(e) }); }' +
    '</script>');
});
const frameHost = `127.0.0.1:${frameFake.connectTo.split(':')[3]}`;

// the page's policy admits no inline frame script: the frame comes from its own (test) host
const env = { ...fake.env(home.env), KELDRA_TEST_FRAME_HOST: frameHost };

// --- a fake notification server on the private session bus
const notes = path.join(work, 'notifications.jsonl');
const server = spawn(probe, ['notifications', notes], { env, stdio: 'ignore' });
const shownNotes = () => (fs.existsSync(notes) ? fs.readFileSync(notes, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);

let program;
try {
  program = await drive(app, env);
  const { wd, sid, exec, invoke } = program;

  // --- the program's own commands
  const status = await invoke('get_gameplay_status');
  const keys = ['available', 'monitoring', 'indexing', 'logPath', 'channel', 'currentSessionId', 'indexedSessions',
    'queuedBackups', 'lastEventAt', 'lastError'];
  check('get_gameplay_status answers a full GameplayStatus',
    status.ok && keys.every((k) => k in status.value), JSON.stringify(status));
  let snapshot;
  await waitFor(60000, async () => {
    snapshot = await invoke('get_gameplay_snapshot', { limit: 50 });
    return snapshot.ok && snapshot.value.events.length >= 2;
  });
  check('the snapshot holds the events the tracker stored',
    snapshot.ok && snapshot.value.events.some((e) => e.summary === 'first event'), JSON.stringify(snapshot).slice(0, 300));
  const bad = await invoke('get_gameplay_snapshot', { limit: -1 });
  check('a snapshot with limit -1 is refused with a text', !bad.ok && typeof bad.error === 'string', JSON.stringify(bad));
  const unknown = await invoke('no_such_command');
  check('an unknown command is refused', !unknown.ok && typeof unknown.error === 'string');

  // --- the HTTP bridge
  const rid = await invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url: 'https://api.uexcorp.space/2.0/star_systems', headers: [], data: null } });
  const head = rid.ok ? await invoke('plugin:http|fetch_send', { rid: rid.value }) : rid;
  const body = head.ok ? await invoke('plugin:http|fetch_read_body', { rid: head.value.rid }) : head;
  check('an admitted address reaches the fake service',
    body.ok && Buffer.from(body.value, 'base64').toString().includes('Stanton') && requests.includes('/2.0/star_systems'),
    JSON.stringify([rid, head, body]));
  const refused = await invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url: 'https://robertsspaceindustries.com/', headers: [], data: null } });
  check('the publisher\'s "/" is refused for fetch, naming the address, with no request',
    !refused.ok && refused.error.includes('https://robertsspaceindustries.com/') && publisherRequests('/').length === 0,
    JSON.stringify(refused));

  // --- the feeds the page reads at start, through the bridge
  const startReads = ['robertsspaceindustries.com /spectrum/community/SC/forum/1',
    'robertsspaceindustries.com /spectrum/community/SC/forum/190048',
    'status.robertsspaceindustries.com /index.xml', 'status.robertsspaceindustries.com /'];
  const answered = () => fake.requests.filter((r) => r.status === 200).map((r) => `${r.host} ${r.url}`);
  let statusCard = '';
  for (let i = 0; i < 100 && !statusCard.includes('Scheduled Maintenance In Progress'); i++) {
    statusCard = await exec(`const card = [...document.querySelectorAll('.category-card')]
      .find((c) => (c.getAttribute('aria-label') ?? '').startsWith('Server Status')); arguments[0](card ? card.textContent : '');`);
    if (!statusCard.includes('Scheduled Maintenance In Progress')) await sleep(100);
  }
  check('the home card shows the status page\'s summary', statusCard.includes('Scheduled Maintenance In Progress'), statusCard);
  check('the page read both feeds and both status documents from the fake',
    startReads.every((read) => answered().includes(read)), JSON.stringify(fake.requests));

  // --- grants
  for (const cmd of ['plugin:process|exit', 'plugin:opener|open_path', 'plugin:window|set_title']) {
    const r = await invoke(cmd, { path: '/etc/passwd', title: 'x', code: 0 });
    check(`${cmd} is refused`, !r.ok, JSON.stringify(r));
  }

  // --- the link opener
  const api = await invoke('plugin:opener|open_url', { url: 'https://api.uexcorp.space/2.0/star_systems' });
  check('open_url of a trade-data API address is refused', !api.ok, JSON.stringify(api));
  const site = await invoke('plugin:opener|open_url', { url: 'https://robertsspaceindustries.com/' });
  await waitFor(30000, () => openedUrls().includes('https://robertsspaceindustries.com/'));
  check('open_url of the publisher\'s "/" launches the browser once',
    site.ok && openedUrls().filter((u) => u === 'https://robertsspaceindustries.com/').length === 1,
    JSON.stringify([site, openedUrls()]));
  await exec(`const a = document.createElement('a');
    a.id = 'outside'; a.href = 'https://robertsspaceindustries.com/comm-link/'; a.target = '_blank'; a.textContent = 'outside';
    a.style.cssText = 'position:fixed;top:10px;left:10px;z-index:99999;padding:8px;background:#fff';
    document.body.append(a); arguments[0](true);`);
  const link = await wd('POST', `/session/${sid}/element`, { using: 'css selector', value: '#outside' });
  await wd('POST', `/session/${sid}/element/${Object.values(link)[0]}/click`, {});
  await waitFor(30000, () => openedUrls().includes('https://robertsspaceindustries.com/comm-link/'));
  check('one click on an outside _blank link opens it exactly once',
    openedUrls().filter((u) => u === 'https://robertsspaceindustries.com/comm-link/').length === 1, JSON.stringify(openedUrls()));
  const url = await wd('GET', `/session/${sid}/url`);
  check('the page did not navigate away', url.startsWith('keldra://localhost/'), url);

  // --- a frame of another origin has no way in
  const framed = await exec(`const done = arguments[arguments.length - 1];
    const seen = [];
    const timer = setTimeout(() => done({ timeout: true, seen }), 20000);
    window.addEventListener('message', (e) => {
      const m = JSON.parse(e.data);
      seen.push(m);
      if (m.stage !== 'start') { clearTimeout(timer); done(m); }
    });
    const f = document.createElement('iframe');
    f.src = 'https://${frameHost}/frame';
    document.body.append(f);`);
  check('a message from a cross-origin frame without the token is refused',
    framed && !framed.timeout && !framed.bridge &&
      (!framed.reached || (framed.reply && framed.reply.ok === false) || framed.error),
    JSON.stringify(framed));

  // --- events reach page listeners
  await exec(`window.__heard = [];
    Promise.all(['tray-refresh', 'gameplay-updated'].map((name) =>
      window.__KELDRA_BRIDGE__.listen(name, (payload) => window.__heard.push({ name, payload }))))
      .then(() => arguments[0](true));`);
  const names = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
    '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.ListNames'], { env }).toString();
  const item = (names.match(/org\.kde\.StatusNotifierItem-\d+-1/) || [])[0];
  const layout = execFileSync('gdbus', ['call', '--session', '--dest', item, '--object-path', '/MenuBar', '--method',
    'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]'], { env }).toString();
  const refreshId = (layout.match(/<\((\d+), \{'label': <'Refresh now'>/) || [])[1];
  execFileSync('gdbus', ['call', '--session', '--dest', item, '--object-path', '/MenuBar', '--method',
    'com.canonical.dbusmenu.Event', refreshId, 'clicked', '<0>', '0'], { env });
  // live batches are announced at most every 3 s, and a batch inside that
  // window is never announced later: a new line goes in every 4 s until one is
  let heard = [];
  let written = 3;
  let lastWrite = 0;
  await waitFor(60000, async () => {
    if (Date.now() - lastWrite > 4000) {
      fs.appendFileSync(gameLog, line(written, `event ${written}`));
      written += 1;
      lastWrite = Date.now();
    }
    heard = await exec('arguments[0](window.__heard)');
    return ['tray-refresh', 'gameplay-updated'].every((name) => heard.some((h) => h.name === name));
  }, 100);
  check('"tray-refresh" reaches a page listener', heard.some((h) => h.name === 'tray-refresh' && h.payload === null),
    JSON.stringify(heard));
  check('"gameplay-updated" reaches a page listener', heard.some((h) => h.name === 'gameplay-updated'),
    JSON.stringify(heard));

  // --- a notification names the program and carries its icon
  let sent;
  await waitFor(60000, async () => {  // the fake server may still be taking its name
    sent = await invoke('plugin:notification|notify', { options: { title: 'Patch 4.2', body: 'Out now' } });
    return sent.ok;
  }, 100);
  check('a notification is sent', sent.ok, JSON.stringify(sent));
  const note = await waitFor(30000, () => shownNotes().find((n) => n.summary === 'Patch 4.2'));
  check('it shows the program\'s name, its desktop entry and its picture',
    note?.appName === 'Keldra' && note.desktopEntry === 'app.keldra.Keldra' && note.appIcon === '' && note.imageWidth === 64,
    JSON.stringify(shownNotes()));

  await program.screenshot(path.join(artifacts, 'webdriver.png'));

  // --- nothing the web view loads leaves loopback: outside addresses (the
  // hero picture among them) reach the loopback stand-in, which refuses them
  const { outside } = program;
  const contained = await waitFor(30000, () => outside.outsideLoads().length > 0 && outside.escaped().length === 0);
  check('the web view\'s outside loads all went to the loopback stand-in', contained,
    JSON.stringify({ loads: outside.outsideLoads(), escaped: outside.escaped(), proxied: outside.proxied }));

  // --- web storage written just before the program ends is there at the next start
  await exec("localStorage.setItem('keldra:exit-check', 'kept'); arguments[0](true);");
  await program.stop();
  await waitFor(30000, home.programGone);
  program = await drive(app, env);
  const kept = await program.exec("arguments[0](localStorage.getItem('keldra:exit-check'));");
  check('web storage outlives the end of the program', kept === 'kept', String(kept));
} catch (error) {
  check('the run finished', false, error.stack);
} finally {
  server.kill();
  await endRun(program, home, fake, frameFake);
}
t.finish();
