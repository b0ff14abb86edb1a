// Navigation decided before any request, in the real program: an outside
// frame's link aimed at the top (to about:blank or an https address) leaves
// the page where it is and sends nothing, a plain-http frame never loads,
// and the page is served with its Content-Security-Policy.
//   node navigation_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { drive, endRun, httpsFake, makeHome, sleep, tally } from './harness.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const check = t.check;
const home = makeHome('keldra-nav-');
const { work } = home;
const portOf = (fake) => Number(fake.connectTo.split(':')[3]);

// The place an outside frame tries to send the app to: it must never be asked.
const targetRequests = [];
const target = await httpsFake('127.0.0.1', work, (req, res) => {
  targetRequests.push(req.url);
  res.writeHead(200, { 'content-type': 'text/html' });
  res.end('<title>left the app</title>');
});
const targetUrl = `https://127.0.0.1:${portOf(target)}/top`;
// A frame of another origin (standing in for a video host) with links aimed at the top.
const frameRequests = [];
const frameDir = path.join(work, 'frame');
fs.mkdirSync(frameDir);
const frame = await httpsFake('127.0.0.1', frameDir, (req, res) => {
  frameRequests.push(req.url);
  res.writeHead(200, { 'content-type': 'text/html' });
  const link = (id, href) =>
    `<a id="${id}" href="${href}" target="_top" onclick="parent.postMessage('${id}', '*')">${id}</a> `;
  res.end(`<!doctype html><body>${link('blank', 'about:blank')}${link('outside', targetUrl)}</body>`);
});
const frameHost = `127.0.0.1:${portOf(frame)}`;
// A plain-http server a frame may never load from.
const plainRequests = [];
const plain = http.createServer((req, res) => { plainRequests.push(req.url); res.end('plain'); });
await new Promise((r) => plain.listen(0, '127.0.0.1', r));

const env = { ...home.env, KELDRA_TEST_FRAME_HOST: frameHost };
const waitFor = async (what, probe, ms = 60000) => {
  for (const until = Date.now() + ms; Date.now() < until; await sleep(100)) if (await probe()) return true;
  console.log(`(gave up waiting for ${what})`);
  return false;
};

let program;
try {
  program = await drive(app, env);
  const { wd, sid, exec } = program;
  const url = () => wd('GET', `/session/${sid}/url`);

  // --- the page's policy
  const policy = await exec(`const done = arguments[arguments.length - 1];
    fetch('/index.html').then((r) => done(r.headers.get('content-security-policy')), (e) => done('failed: ' + e));`);
  check('the page is served with its Content-Security-Policy',
    typeof policy === 'string' && policy.startsWith("default-src 'self'; script-src 'self'; object-src 'none'") &&
      policy.includes(`frame-src https://${frameHost} `) && policy.includes("connect-src 'self'"), String(policy));
  // the window hands the page only the text fonts this machine has, in the page's order
  const configured = JSON.parse(fs.readFileSync(new URL('../../config/fonts.json', import.meta.url), 'utf8')).text;
  const used = String(await exec('arguments[0](getComputedStyle(document.body).fontFamily)'));
  const families = used.split(',').map((f) => f.trim().replace(/^"(.*)"$/, '$1'));
  const inOrder = families.every((f, i) => configured.indexOf(f) >= 0 &&
    (i === 0 || configured.indexOf(f) > configured.indexOf(families[i - 1])));
  check('the page text names only the fonts the machine has', inOrder && families.length < configured.length, used);
  const inline = await exec(`const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true'; document.head.append(s); arguments[0](!!window.__inlineRan);`);
  check('an inline script does not run', inline === false, String(inline));

  // --- an outside frame's links aimed at the top
  await exec(`window.__clicked = [];
    window.addEventListener('message', (e) => window.__clicked.push(e.data));
    const f = document.createElement('iframe');
    f.id = 'outside-frame'; f.src = 'https://${frameHost}/frame'; f.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;background:#fff';
    document.body.append(f); arguments[0](true);`);
  await waitFor('the frame to load', () => frameRequests.includes('/frame'));
  const frameRef = { 'element-6066-11e4-a52e-4f735466cecf': await program.element('css selector', '#outside-frame') };
  for (const [id, what] of [['blank', 'about:blank'], ['outside', 'an https address']]) {
    await waitFor('the frame document', async () => {
      await wd('POST', `/session/${sid}/frame`, { id: frameRef });
      try { return !!(await program.element('css selector', `#${id}`, 0)); } catch { return false; } finally {
        await wd('POST', `/session/${sid}/frame`, { id: null });
      }
    });
    await wd('POST', `/session/${sid}/frame`, { id: frameRef });
    await program.click(await program.element('css selector', `#${id}`));
    await wd('POST', `/session/${sid}/frame`, { id: null });
    await waitFor(`the ${id} click`, async () => (await exec('arguments[0](window.__clicked)')).includes(id));
    // a navigation that was let through would show within this time
    const moved = await waitFor('the page to move', async () => !(await url()).startsWith('keldra://localhost/'), 2000);
    check(`a frame's top link to ${what} leaves the app on its page`, !moved, await url());
  }
  check('the refused top navigation sent no request', targetRequests.length === 0, JSON.stringify(targetRequests));

  // --- frames are https only
  await exec(`const f = document.createElement('iframe');
    f.src = 'http://127.0.0.1:${plain.address().port}/frame'; document.body.append(f); arguments[0](true);`);
  await waitFor('a plain-http frame request', () => plainRequests.length > 0, 2000);
  check('a plain-http frame sends no request', plainRequests.length === 0, JSON.stringify(plainRequests));
  await program.screenshot(path.join(artifacts, 'navigation.png'));
} catch (error) {
  check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, target, frame, plain);
}
t.finish();
