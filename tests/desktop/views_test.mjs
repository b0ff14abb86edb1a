// Every view as the window draws it, with the browser tests' fixtures standing
// in for the outside services: each view is opened from the home page and left
// as a picture in the artifacts (views-<view>.png), and its form controls must
// draw with the page's own colours. WebKitGTK draws a select or a checkbox that
// keeps its native look as a light GTK box, whatever the page's background says.
//   node views_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, makeHome, showView, steadyWindowPicture, tally, waitFor } from './harness.mjs';
import { viewsFake } from './viewsFake.mjs';
import { commonestColour, readPng } from './png.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-views-');

const fake = await viewsFake(home);

// The home cards in the page's order: the view id (for the picture's name),
// what shows the view's data has arrived, the controls drawn in it (a
// checkbox is also ticked), and texts that must show whole at the window's
// default size.
const views = [
  ['Announcements', 'announcements', 'article'],
  ['News', 'news', 'article'],
  ['Patch Notes', 'patch-notes', 'article'],
  ['Server Status', 'status', '.service-status-row'],
  ['Starter Guides', 'guides', '.guide-row', ['.guide-filters select']],
  ['Ships', 'ships', '.ship-card', ['.ship-filter-select select']],
  ['Ship Components', 'components', '.ship-filter-select select', ['.ship-filter-select select']],
  ['Organizations', 'organizations', '.organization-row', ['.ship-filter-select select']],
  ['Blueprints', 'blueprints', '.bp-row', ['.ship-filter-select select', ".bp-checks input[type='checkbox']"]],
  ['Market', 'market', '.market-row', ['.market-filter select'],
    '.market-table__header > *, .market-row__summary .market-cell > *'],
  ['Player Marketplace', 'player-marketplace', '.player-listing', ['.player-market-filters select']],
  ['Trade Routes', 'trade-routes', '.trade-filters', ['.trade-field select']],
  ['Live Sessions', 'gameplay', '.gameplay-filters', ['.gameplay-filters select']],
];

let program;
try {
  program = await drive(app, fake.env(home.env), { webFakes: [fake] });
  const { exec } = program;
  // the texts below must fit the window's default size
  const size = await exec('arguments[0]([innerWidth, innerHeight].join("×"))');
  t.check('the page fills the window at its default size', size === '1100×760', size);
  // the page shows `selector` and no turning icon or loading line is left
  const settled = (selector) => exec(`arguments[1](!!document.querySelector(arguments[0]) &&
    !document.querySelector('.spin, .inline-loading'))`, [selector]);
  const open = (selector) => exec('document.querySelector(arguments[0]).click(); arguments[1](true);', [selector]);

  const steadyPicture = () => steadyWindowPicture(exec);
  const keepPicture = async (name) => fs.writeFileSync(path.join(artifacts, `views-${name}.png`), await steadyPicture());

  // A control keeps the page's look when it draws no native box and most of
  // its part of the window is its own (opaque; unless ticked, dark) background
  // colour. Gives the colour drawn.
  const drawsPageColours = async (view, selector, dark = true) => {
    const style = await exec(`const control = document.querySelector(arguments[0]);
      control.scrollIntoView({ block: 'center' });
      const s = getComputedStyle(control);
      const r = control.getBoundingClientRect();
      arguments[1]({ appearance: s.appearance, background: s.backgroundColor,
        box: [r.left, r.top, r.width, r.height].map((v) => Math.round(v * devicePixelRatio)) });`, [selector]);
    const picture = readPng(await steadyPicture());
    const [left, top, width, height] = style.box;
    const drawn = commonestColour({ width, height, pixel: (x, y) => picture.pixel(left + x, top + y) });
    const [r, g, b, a = 1] = (style.background.match(/[\d.]+/g) ?? []).map(Number);
    const near = a === 1 && Math.max(Math.abs(drawn[0] - r), Math.abs(drawn[1] - g), Math.abs(drawn[2] - b)) <= 12;
    t.check(`${view}: ${selector} draws with the page's colours`,
      style.appearance === 'none' && near && (!dark || r + g + b < 150),
      `appearance ${style.appearance}, background ${style.background}, drawn rgb(${drawn.join(', ')})`);
    return drawn.join(',');
  };
  // A checkbox ticked by a pointer click on it draws its ticked colours.
  const ticks = async (view, selector) => {
    const unticked = await drawsPageColours(view, selector);
    await program.click(await program.element('css selector', selector));
    await waitFor(10000, () => exec('arguments[1](!!document.querySelector(arguments[0]))', [`${selector}:checked`]));
    const ticked = await drawsPageColours(view, `${selector}:checked`, false);
    t.check(`${view}: a ticked ${selector} looks ticked`, ticked !== unticked, ticked);
  };

  for (const [title, view, ready, controls = [], whole] of views) {
    t.check(`${view}: the view shows its data`, await showView(program, title, ready, { settled: true }), ready);
    await keepPicture(view);
    for (const selector of controls) {
      if (selector.includes('checkbox')) await ticks(view, selector);
      else await drawsPageColours(view, selector);
    }
    if (whole) {
      const cut = await exec(`arguments[1]([...document.querySelectorAll(arguments[0])]
        .filter((text) => text.scrollWidth > text.clientWidth).map((text) => text.textContent));`, [whole]);
      t.check(`${view}: no text is cut at the window's size`, cut.length === 0, JSON.stringify(cut));
    }
  }

  await open("button[aria-label='Open settings']");
  await waitFor(30000, () => settled('.settings-dialog'));
  await keepPicture('settings');
  await drawsPageColours('settings', '.settings-choice select');
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
