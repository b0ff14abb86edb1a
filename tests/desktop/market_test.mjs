// The Market view in the real program: the trade market is fetched through the
// HTTP bridge from a loopback fake of the trade-data API, answering from the
// browser tests' UEX fixtures.
//   node market_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, makeHome, tally, waitFor } from './harness.mjs';
import { uexFake } from './viewsFake.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-market-');

const fake = await uexFake(home);

let program;
try {
  program = await drive(app, fake.env(home.env));
  const { exec } = program;
  const text = (selector) => exec(
    'const e = document.querySelector(arguments[0]); arguments[1](e ? e.textContent : null);', [selector]);
  const waitForText = async (selector, wanted) => {
    let seen = '';
    await waitFor(60000, async () => (seen = (await text(selector)) ?? '').includes(wanted));
    return seen;
  };

  const card = await waitForText("button.category-card[aria-label='Market']", '6 commodities');
  t.check('the home page counts the commodities', card.includes('6 commodities'), card);
  await program.click(await program.element('css selector', "button.category-card[aria-label='Market']"));
  const summary = await waitForText('.market-summary', '10 market listings');
  t.check('the Market view lists the fetched reports', summary.includes('10 market listings') && summary.includes('6 commodities'),
    summary);
  const firstRow = await text('.market-row');
  // the price in the web view's locale: digit grouping varies
  t.check('a row shows its terminal and price', firstRow?.includes('Admin - Port Tressler') && /2\D?750\D5 aUEC/.test(firstRow),
    firstRow);

  const asked = [...new Set(fake.requests.filter((r) => r.status === 200).map((r) => r.url))].sort();
  // the page's other hooks (the ship list) read the same host meanwhile
  t.check('the three lists came from the trade-data host', [
    '/2.0/commodities_prices_all', '/2.0/star_systems', '/2.0/terminals/?type=commodity',
  ].every((list) => asked.includes(list)), JSON.stringify(fake.requests));
  await program.screenshot(path.join(artifacts, 'market-desktop.png'));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
