// The Live Sessions view in the real program: the tracker follows a Game.log
// that this test keeps writing, and the view shows what was stored without a
// click.   node live_sessions_test.mjs <keldra binary> <db_query binary> <artifact folder>
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, httpsFake, makeHome, pageStartSites, sleep, tally, waitFor } from './harness.mjs';

const [app, dbQuery, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-live-');

let second = 0;
const stamp = () => `<2025-07-11T20:${String(Math.floor(second / 60) % 60).padStart(2, '0')}:${String(second++ % 60).padStart(2, '0')}.000Z>`;
// Lines of the kinds the classifier knows: purchases, rewards, missions, places.
const lines = [
  () => `${stamp()} [Notice] <CEntityComponentShopUIProvider::SendShopBuyRequest> Sending buy request shopName[Shop_Area18] itemName[Arclight_Pistol] quantity[2] client_price[1,250.50 aUEC] [Team_Commerce][Shops]`,
  () => `${stamp()} [Notice] <SHUDEvent_OnNotification> Added notification "Awarded 12,500 aUEC" [4]`,
  () => `${stamp()} [Notice] <MissionEnded> MissionId[m-${second}] ObjectiveId[o-1] Completed`,
  () => `${stamp()} [Notice] <RequestLocationInventory> Requesting inventory for Location[Stanton_ArcCorp_Area18]`,
  () => `${stamp()} [Notice] <CLocalPlayer::OnQuantumTravelStart> from Crusader`,
];
fs.writeFileSync(home.gameLog, lines.map((l) => l() + '\n').join(''));
const count = (sql) => Number(execFileSync(dbQuery, [home.database, sql]).toString().trim());

// the sites the page reads at start, answered from the browser tests' fixtures
const fake = await httpsFake(pageStartSites, home.work);

let program;
try {
  program = await drive(app, fake.env(home.env));
  const { exec } = program;
  const text = (selector) => exec(
    'const e = document.querySelector(arguments[0]); arguments[1](e ? e.textContent : null);', [selector]);
  await program.click(await program.element('xpath', "//button[contains(., 'Live Sessions')]"));

  let banner = '';
  await waitFor(60000, async () => (banner = (await text('.tracker-banner')) ?? '').includes(home.gameLog));
  t.check('the banner shows the followed log', banner.includes(home.gameLog), banner);
  t.check('the tracker is monitoring', (await text('.tracker-banner--online')) !== null);

  // New lines appear without any click, once the first ones are listed. (How
  // soon is a figure for the benchmarks; here it is only printed.)
  const shows = async (what) => ((await text('.app-shell')) ?? '').includes(what);
  t.check('the first lines are listed', await waitFor(60000, () => shows('Arclight_Pistol'), 100));
  const written = Date.now();
  const marker = `Requesting inventory for Location[Marker_${written}]`;
  fs.appendFileSync(home.gameLog, `${stamp()} [Notice] <RequestLocationInventory> ${marker}\n` +
    lines.slice(0, 3).map((l) => l() + '\n').join(''));
  const listed = await waitFor(60000, () => shows(`Marker_${written}`), 100);
  t.check('a new event is listed without a click', listed);
  console.log(`the new event was listed ${Date.now() - written} ms after its write`);

  // The tiles agree with a count over the database file, once all lines are in.
  const readTiles = () => exec(`const out = {};
    for (const b of document.querySelectorAll('.gameplay-stat')) {
      out[b.querySelector('.gameplay-stat__label').textContent] = b.querySelector('.gameplay-stat__value').textContent;
    }
    arguments[0](out);`);
  const counts = () => ({
    Sessions: count('SELECT COUNT(*) FROM game_sessions'),
    'Gameplay events': count("SELECT COUNT(*) FROM game_events WHERE category NOT IN ('Other', 'Diagnostics')"),
    'Missions complete': count("SELECT COUNT(*) FROM game_events WHERE event_type = 'mission_completed'"),
    Purchases: count("SELECT COUNT(*) FROM game_events WHERE event_type IN ('item_purchase', 'commodity_purchase')"),
  });
  let tiles = {};
  let expected = {};
  await waitFor(60000, async () => {
    expected = counts();
    tiles = await readTiles();
    // every line written is an event: the first ones, the marker and three more
    return count('SELECT COUNT(*) FROM game_events') === lines.length + 4 &&
      Object.entries(expected).every(([label, value]) => tiles[label] === String(value));
  });
  for (const [label, value] of Object.entries(expected)) {
    t.check(`"${label}" shows ${value}`, tiles[label] === String(value), JSON.stringify(tiles));
  }
  await program.screenshot(path.join(artifacts, 'live-sessions-desktop.png'));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
