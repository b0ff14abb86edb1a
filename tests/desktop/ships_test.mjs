// The Ships view in the real program: the ship list and a photo come through
// the HTTP bridge from one loopback HTTPS fake standing in for the trade-data
// API and its picture host, answering from the browser tests' fixtures; a
// picture the program does not carry answers 404.
//   node ships_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, httpsFake, makeHome, pageStartSites, tally, waitFor } from './harness.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-ships-');
const fake = await httpsFake(['assets.uexcorp.space', ...pageStartSites], home.work);

// The value of `script` (its result passed to arguments[0]) once `done` holds
// it, or the last one read when the wait gives up.
async function readWhen(program, script, done) {
  let value;
  await waitFor(60000, async () => done((value = await program.exec(script))));
  return value;
}

let program;
try {
  program = await drive(app, fake.env(home.env));
  const homeText = await readWhen(program, 'arguments[0](document.body.innerText)', (text) => text.includes('5 ships and vehicles'));
  t.check('home counts the ships from the fake', homeText.includes('5 ships and vehicles'), homeText.slice(0, 400));
  const lists = fake.requests.filter((r) => r.host === 'api.uexcorp.space').map((r) => `${r.status} ${r.url}`).sort();
  // the page's other hooks (the trade market) read the same host meanwhile
  t.check('the five lists were fetched through the bridge', [
    '200 /2.0/terminals/?type=vehicle_buy',
    '200 /2.0/terminals/?type=vehicle_rent',
    '200 /2.0/vehicles/',
    '200 /2.0/vehicles_purchases_prices_all/',
    '200 /2.0/vehicles_rentals_prices_all/',
  ].every((list) => lists.includes(list)), JSON.stringify(lists));

  const carried = await program.exec(`const done = arguments[0];
    fetch('/ships/5.jpg').then((r) => done(r.status), (e) => done(String(e)));`);
  t.check('"/ships/5.jpg" is not carried: 404', carried === 404, String(carried));

  await program.click(await program.element('xpath',
    "//button[contains(@class, 'category-card')][.//*[normalize-space() = 'Ships']]"));
  const picture = await readWhen(program, `const img = [...document.querySelectorAll('.ship-card')]
      .find((c) => c.textContent.includes('Aurora MR'))?.querySelector('.ship-card__image img');
    arguments[0](img && img.complete ? { src: img.src.slice(0, 40), width: img.naturalWidth } : null);`,
  (value) => value?.width > 0 && value.src.startsWith('data:'));
  t.check('the Aurora card shows its UEX photo, fetched through the bridge',
    picture?.width === 40 && picture.src.startsWith('data:image/jpeg;base64,'), JSON.stringify(picture));
  const photos = fake.requests.filter((r) => r.host === 'assets.uexcorp.space').map((r) => `${r.status} ${r.url}`);
  t.check('the photo was asked for once', photos.filter((p) => p === '200 /data/vehicles/aurora-mr.jpg').length === 1,
    JSON.stringify(photos));
  await program.screenshot(path.join(artifacts, 'ships-desktop.png'));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
