// The Player Marketplace in the real program: listings fetched through the
// HTTP bridge from a loopback fake of the trade-data API (the browser tests'
// UEX fixtures, photos stripped), and a listing opened in the system browser
// through the link opener.
//   node player_marketplace_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, fakeBrowser, makeHome, tally, waitFor } from './harness.mjs';
import { uexFake } from './viewsFake.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-player-market-');
const { openedUrls } = fakeBrowser(home);

// the photos would be outside loads, so the listings go without them
const fake = await uexFake(home, (api) => {
  for (const name of fs.readdirSync(api).filter((name) => name.startsWith('marketplace_listings'))) {
    const answer = JSON.parse(fs.readFileSync(path.join(api, name), 'utf8'));
    for (const listing of answer.data) delete listing.photos;
    fs.writeFileSync(path.join(api, name), JSON.stringify(answer));
  }
});

let program;
try {
  program = await drive(app, fake.env(home.env));
  const { exec } = program;
  const titles = async () => exec(
    "arguments[0]([...document.querySelectorAll('.player-listing-title')].map((e) => e.textContent));");

  await program.click(await program.element('css selector', "button.category-card[aria-label='Player Marketplace']"));
  let shown = [];
  await waitFor(60000, async () => (shown = await titles()).length === 5);
  t.check('the view lists the fetched listings, newest first', JSON.stringify(shown) === JSON.stringify([
    'Arrowhead Sniper Rifle', 'Pembroke Armor Helmet', 'Pembroke Armor Core', 'Titan Suit Swap', 'Hostile Description Test',
  ]), JSON.stringify(shown));
  const asked = fake.requests.filter((r) => r.status === 200).map((r) => r.url);
  t.check('the feed and the star systems came from the trade-data host',
    asked.includes('/2.0/marketplace_listings/?') && asked.includes('/2.0/star_systems'), JSON.stringify(fake.requests));
  const hostile = await exec('arguments[0](window.__hostile === undefined)');
  t.check('a description\'s markup runs nothing', hostile === true);

  const helmet = ".player-listing:nth-child(2)";
  await program.click(await program.element('css selector', `${helmet} summary`));
  await program.click(await program.element('css selector', `${helmet} .player-listing-details button.settings-command`));
  const listing = 'https://uexcorp.space/marketplace/item/info/pembroke-armor-helmet/';
  await waitFor(30000, () => openedUrls().includes(listing));
  t.check('"View listing / contact player" opens the listing in the browser once',
    openedUrls().filter((u) => u === listing).length === 1 && openedUrls().length === 1, JSON.stringify(openedUrls()));
  const alert = await exec("const e = document.querySelector('.player-market [role=\"alert\"]'); arguments[0](e ? e.textContent : null);");
  t.check('no failure is shown', alert === null, String(alert));
  await program.screenshot(path.join(artifacts, 'player-marketplace-desktop.png'));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
