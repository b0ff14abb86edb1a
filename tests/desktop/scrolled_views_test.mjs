// Market and Trade Routes scrolled end to end in the window, at its default
// size and at its smallest, over a market of long names and long box lists:
// nothing of a view ever shows under the utility bar, the column headings stay
// in sight below it, no name, destination or unit is cut, and the funds field
// is one the page draws. Each case is left as a picture (scrolled-<view>-<size>.png,
// and the funds field as typed, scrolled-trade-routes-funds-<size>.png).
//   node scrolled_views_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, makeHome, showView, steadyWindowPicture, tally, waitFor } from './harness.mjs';
import { uexFake } from './viewsFake.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-scrolled-');

// The browser tests' UEX answers with the market replaced: four terminals of
// Stanton with long names, twelve commodities with long names, each bought at
// two and sold at the other two in every box size (48 listings, 48 routes).
const fake = await uexFake(home, (api) => {
  const read = (file) => JSON.parse(fs.readFileSync(path.join(api, file), 'utf8'));
  const write = (file, data) => fs.writeFileSync(path.join(api, file), JSON.stringify({ status: 'ok', http_code: 200, data }));

  const [terminalShape] = read('terminals@type=commodity.json').data;
  const terminalNames = [
    ['Shubin Mining Facility SCD-1 Daymar', 'Daymar'], ['Rayari Deltana Research Outpost Yela', 'Yela'],
    ['Trade and Development Division Area 18', 'ArcCorp'], ['Admin - Everus Harbor Orbital Station', 'Hurston'],
  ];
  write('terminals@type=commodity.json', terminalNames.map(([name, planet], i) => ({
    ...terminalShape, id: String(201 + i), id_star_system: '68', name, nickname: name, displayname: name,
    space_station_name: null, outpost_name: name, planet_name: planet, is_auto_load: 1, has_loading_dock: 1,
    has_docking_port: 1, has_freight_elevator: 1, max_container_size: '32',
  })));
  const [priceShape] = read('commodities_prices_all.json').data;
  const commodities = ['Recycled Material Composite', 'Quantainium Raw Unrefined Ore', 'Distilled Spirits Reserve',
    'Processed Food Rations Bulk', 'Stims Medical Grade Supply', 'Altruciatoxin Compound',
    'Hephaestanite Raw Crystal', 'Construction Materials Set', 'Aphorite Polished Gemstone', 'Pressurized Ice Blocks',
    'Scrap Hull Plating Salvage', 'Diluthermex Industrial'];
  const now = String(Math.floor(Date.now() / 1000));
  write('commodities_prices_all.json', commodities.flatMap((name, c) => [201, 202, 203, 204].map((terminal) => {
    const buys = terminal >= 203;
    return {
      ...priceShape, id: String(1000 + c * 10 + terminal), id_commodity: String(300 + c), id_terminal: String(terminal),
      commodity_name: name, price_buy: buys ? String(1000 + c) : '0', price_sell: buys ? '0' : String(1900 + c * 37),
      scu_buy: buys ? '250000' : '0', scu_sell_stock: buys ? '0' : '180000', scu_sell: buys ? '0' : '180000',
      container_sizes: '1,2,4,8,16,24,32', date_modified: now,
    };
  })));
  // a ship that carries every box size, the planner's first choice
  const vehicles = read('vehicles.json').data;
  const cutlass = vehicles.find((vehicle) => vehicle.name === 'Cutlass Black');
  write('vehicles.json', [...vehicles, { ...cutlass, id: 990, slug: 'freelancer-max', name: 'Freelancer MAX', scu: 120 }]);
});

// Scrolls the page from top to bottom a step at a time, each step drawn
// before it is looked at, and gives what was wrong: at any point of the bar's
// rectangle (the bar hidden for the look) a view's element, or the column
// heading scrolled out of sight while its list still shows below the bar.
const sweep = `const [heading, done] = arguments;
  const bar = document.querySelector('.app-utility-nav');
  const shell = document.querySelector('.app-shell');
  const page = document.scrollingElement;
  const drawn = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const named = (e) => e.tagName.toLowerCase() + (e.className && typeof e.className === 'string' ? '.' + e.className.split(' ')[0] : '')
    + ' "' + (e.textContent ?? '').trim().slice(0, 30) + '"';
  // what was wrong, at the first scroll position it was seen
  const wrong = {};
  const end = page.scrollHeight - innerHeight;
  for (let y = 0; ; y = Math.min(end, y + 23)) {
    page.scrollTop = y;
    await drawn();
    const box = bar.getBoundingClientRect();
    bar.style.visibility = 'hidden';
    for (let x = box.left + 1; x < box.right; x += 6) {
      for (let yy = box.top + 1; yy < box.bottom; yy += 6) {
        const hit = document.elementFromPoint(x, yy);
        // the shell's own ground, or the page around it
        // the view's own first, then the frame's
        if (hit && hit !== shell && !hit.contains(shell)) {
          wrong[(hit.closest('.app-view') ? '' : 'the frame: ') + named(hit) + ' under the bar'] ??= y;
        }
      }
    }
    bar.style.visibility = '';
    const head = document.querySelector(heading);
    const list = head?.parentElement.getBoundingClientRect();
    const top = head?.getBoundingClientRect().top;
    if (head && list.top < box.bottom && list.bottom > box.bottom + 120 && !(top >= box.bottom - 0.5 && top < box.bottom + 40)) {
      wrong['the column heading at ' + Math.round(top) + ', the bar ends at ' + Math.round(box.bottom)] ??= y;
    }
    if (y >= end) break;
  }
  page.scrollTop = 0;
  done(Object.entries(wrong).sort(([a], [b]) => a.startsWith('the frame') - b.startsWith('the frame'))
    .map(([what, y]) => 'at ' + y + ': ' + what));`;

// Texts of `selector` wider than their box (cut), by their whole text, and
// the cells of a list's rows that run past its edge, which clips them.
const cutTexts = `const [texts, list, done] = arguments;
  const edge = document.querySelector(list).getBoundingClientRect().right + 0.5;
  const cells = [...document.querySelectorAll(list + ' > * > *, ' + list + ' > * > button > *')];
  done([...document.querySelectorAll(texts)].filter((e) => e.scrollWidth > e.clientWidth + 0.5).map((e) => e.textContent)
    .concat(cells.filter((e) => e.getBoundingClientRect().right > edge).map((e) => 'past the edge: ' + e.textContent)));`;

const views = [
  // home card, what shows its data, its column heading, texts that must show whole, the list
  ['Market', 'market', '.market-row', '.market-table__header', '.market-table__header > *, .market-cell > *',
    '.market-table'],
  ['Trade Routes', 'trade-routes', '.trade-route', '.trade-route-list__header',
    '.trade-route__commodity, .trade-route__path, .trade-route__cell > *', '.trade-route-list'],
];
const sizes = [[1100, 760], [860, 620]];

let program;
try {
  // a language whose counts are grouped (the test machine's own may have none)
  program = await drive(app, fake.env({ ...home.env, LANG: 'en_US.UTF-8', LANGUAGE: 'en_US' }));
  const { exec, wd, sid } = program;

  for (const [width, height] of sizes) {
    const size = `${width}x${height}`;
    if (width !== 1100) await wd('POST', `/session/${sid}/window/rect`, { width, height });
    const inner = await waitFor(30000, async () => {
      const now = await exec('arguments[0]([innerWidth, innerHeight].join("x"))');
      return now === size && now;
    });
    t.check(`the page fills the window at ${size}`, inner === size, inner);

    for (const [title, id, ready, heading, whole, list] of views) {
      t.check(`${id} at ${size}: the view shows its data`, await showView(program, title, ready, { settled: true }), ready);

      const wrong = await exec(sweep, [heading]);
      t.check(`${id} at ${size}: scrolled end to end, nothing of it under the bar and its headings below it`,
        wrong.length === 0, wrong.slice(0, 8).join('; '));
      const cut = await exec(cutTexts, [whole, list]);
      t.check(`${id} at ${size}: no name, destination or unit is cut`, cut.length === 0, JSON.stringify(cut.slice(0, 8)));
      if (id === 'trade-routes') {
        const fields = await exec(`arguments[0]([document.querySelectorAll('input[type=number]').length,
          document.querySelector('.trade-field input')?.type])`);
        t.check(`${id} at ${size}: the funds field is a text field, no number field with spin buttons`,
          fields[0] === 0 && fields[1] === 'text', JSON.stringify(fields));
        // typed as a player does, then left: grouped as the page groups its counts
        const field = await program.element('css selector', '.trade-field input');
        // what an earlier round left is selected, so the keys replace it
        await exec(`const field = document.querySelector('.trade-field input');
          field.focus();
          field.select();
          arguments[0](true);`);
        await wd('POST', `/session/${sid}/element/${field}/value`, { text: '250000' });
        const shown = await exec(`const field = document.querySelector('.trade-field input');
          field.blur();
          document.querySelector('.trade-filters').scrollIntoView({ block: 'start' });
          requestAnimationFrame(() => arguments[0]([field.value,
            new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 }).format(250000)]));`);
        t.check(`${id} at ${size}: typed funds show grouped once left`, shown[0] === shown[1], JSON.stringify(shown));
        fs.writeFileSync(path.join(artifacts, `scrolled-${id}-funds-${size}.png`), await steadyWindowPicture(exec));
      }

      // the picture: the list scrolled so its heading meets the bar
      await exec(`const list = document.querySelector(arguments[0]).parentElement;
        document.scrollingElement.scrollTop += list.getBoundingClientRect().top + 180;
        arguments[1](true);`, [heading]);
      fs.writeFileSync(path.join(artifacts, `scrolled-${id}-${size}.png`), await steadyWindowPicture(exec));
    }
  }
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
