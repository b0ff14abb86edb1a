// Update notifications in the real program: a fake notification server on the
// private session bus, the publisher's and the status site on one loopback
// fake, and "Refresh now" clicked in the tray menu. The lists of a first start
// are taken in silently; a new thread on top and a changed status message
// after a refresh give one notification each.
//   node notifications_test.mjs <keldra binary> <shell_probe binary> <artifact folder>
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  answerFromFixtures, browserFixtures, drive, endRun, httpsFake, makeHome, pageStartSites, tally, waitFor,
} from './harness.mjs';

const [app, probe, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-notify-');
const { work, env: homeEnv } = home;

const boardPath = '/spectrum/community/SC/forum/1';
const fixtureBoard = fs.readFileSync(path.join(browserFixtures, 'robertsspaceindustries.com', boardPath, '_index.html'), 'utf8');
const fixtureStatus = fs.readFileSync(path.join(browserFixtures, 'status.robertsspaceindustries.com', '_index.html'), 'utf8');
const newTitle = 'Alpha 4.3 Goes LIVE Today';
const newMessage = 'All Systems Operational';

// The board with one thread newer than all of the fixture's in front.
function boardWithNewThread() {
  const item = {
    '@type': 'ListItem',
    position: 0,
    item: {
      '@type': 'DiscussionForumPosting',
      name: newTitle,
      url: `https://robertsspaceindustries.com${boardPath}/thread/alpha-4-3-goes-live-today`,
      datePublished: '2026-12-16T12:00:00Z',
      author: { '@type': 'Person', name: 'Zyloh-CIG' },
    },
  };
  return fixtureBoard.replace('"itemListElement": [', `"itemListElement": [${JSON.stringify(item)},`);
}

let board = fixtureBoard;
let statusPage = fixtureStatus;
const answerPage = (res, html) => {
  res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
  res.end(html);
};
// The board and the status page are answered from the test's current text, the rest from the fixtures.
const fake = await httpsFake(pageStartSites, work, (req, res) => {
  const host = (req.headers.host ?? '').replace(/:\d+$/, '');
  const { pathname } = new URL(req.url, 'https://fake.invalid');
  if (host === 'robertsspaceindustries.com' && pathname === boardPath) return answerPage(res, board);
  if (host === 'status.robertsspaceindustries.com' && pathname === '/') return answerPage(res, statusPage);
  return answerFromFixtures(browserFixtures, pageStartSites, host, req, res);
});

// The fake notification server and tray host on the private session bus.
const env = fake.env(homeEnv);
const notes = path.join(work, 'notifications.jsonl');
const items = path.join(work, 'items');
const helpers = [spawn(probe, ['notifications', notes], { env, stdio: 'ignore' }), spawn(probe, ['watch', items], { env, stdio: 'ignore' })];
const shown = () => (fs.existsSync(notes) ? fs.readFileSync(notes, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);
const busHas = (name) => execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
  '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', name], { env }).toString().includes('true');
await waitFor(30000, () => busHas('org.freedesktop.Notifications') && busHas('org.kde.StatusNotifierWatcher'));

let program;
try {
  program = await drive(app, env);
  const { exec } = program;
  const stored = (key) => exec('arguments[1](localStorage.getItem(arguments[0]))', [key]);
  const initialised = async (feed) => JSON.parse((await stored('keldra:unread-updates:v1')) ?? 'null')?.[feed]?.initialized;

  // The first lists of the run: recorded (so the page has taken them in), announced never.
  const firstLists = await waitFor(90000, async () =>
    (await initialised('announcements')) && (await stored('velmora:last-snapshot')) !== null);
  t.check('the first announcements and status arrive', firstLists);
  const statusAsked = () => fake.requests.filter((r) => r.host === 'status.robertsspaceindustries.com' && r.url === '/').length;
  const boardAsked = () => fake.requests.filter((r) => r.url === boardPath).length;
  t.check('the first lists send nothing', shown().length === 0, JSON.stringify(shown()));

  // A new thread on top and a new status message, then "Refresh now" in the tray menu.
  board = boardWithNewThread();
  statusPage = fixtureStatus
    .replace('data-status="maintenance">Scheduled Maintenance In Progress', `data-status="operational">${newMessage}`);
  const [boardBefore, statusBefore] = [boardAsked(), statusAsked()];
  await waitFor(30000, () => fs.existsSync(items) && fs.readFileSync(items, 'utf8').trim() !== '');
  const item = fs.readFileSync(items, 'utf8').split('\n')[0];
  const layout = execFileSync('gdbus', ['call', '--session', '--dest', item, '--object-path', '/MenuBar', '--method',
    'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]'], { env }).toString();
  const refreshId = (layout.match(/<\((\d+), \{'label': <'Refresh now'>/) || [])[1];
  t.check('the tray menu offers Refresh now', Boolean(refreshId), layout);
  execFileSync('gdbus', ['call', '--session', '--dest', item, '--object-path', '/MenuBar', '--method',
    'com.canonical.dbusmenu.Event', refreshId, 'clicked', '<0>', '0'], { env });

  const both = await waitFor(90000, () => shown().length >= 2);
  t.check('the refresh asked for the board and the status page again',
    boardAsked() > boardBefore && statusAsked() > statusBefore, JSON.stringify(fake.requests));
  const titles = (title) => shown().filter((n) => n.summary === title);
  t.check('one "New Star Citizen announcement" with the thread title as body', both &&
    titles('New Star Citizen announcement').length === 1 && titles('New Star Citizen announcement')[0].body === newTitle,
    JSON.stringify(shown()));
  t.check('one "Star Citizen service status" with the new message as body',
    titles('Star Citizen service status').length === 1 && titles('Star Citizen service status')[0].body === newMessage,
    JSON.stringify(shown()));
  t.check('nothing else was sent', shown().length === 2, JSON.stringify(shown()));
  t.check('each names the program', shown().every((n) => n.desktopEntry === 'app.keldra.Keldra'), JSON.stringify(shown()));
  await program.screenshot(path.join(artifacts, 'notifications-desktop.png'));

  // A click on the announcement, with the window hidden in the tray: the window
  // comes back on the Announcements view, as activating a toast does.
  const announced = titles('New Star Citizen announcement')[0];
  t.check('a notification names its default action', JSON.stringify(announced?.actions) === '["default","Open Keldra"]',
    JSON.stringify(announced));
  const mapped = () => execFileSync(probe, ['windows', 'Keldra'], { env }).toString().includes('"mapped":true');
  execFileSync(probe, ['close', 'Keldra'], { env });
  t.check('the close request hides the window', await waitFor(30000, () => !mapped()));
  execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.Notifications', '--object-path',
    '/org/freedesktop/Notifications', '--method', 'org.freedesktop.Notifications.Invoke', String(announced?.id), 'default'],
  { env });
  t.check('the click shows the window', await waitFor(30000, mapped));
  const viewShown = () => exec("arguments[0](document.querySelector('.app-shell')?.getAttribute('data-view'))");
  t.check('on the view the notification was about', await waitFor(30000, async () => (await viewShown()) === 'announcements'),
    String(await viewShown()));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
  for (const helper of helpers) helper.kill();
}
t.finish();
