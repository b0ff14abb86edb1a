// The Starter Guides' cleaning in the real program: the help centre is a
// loopback fake whose one page holds the browser test's hostile article bodies
// (one article per case and one with all). Each article is expanded and every
// element in it hovered, focused and clicked; nothing may run, no alert may
// open, the program keeps one window and stays on its own page.
//   node guides_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { drive, endRun, httpsFake, makeHome, tally, waitFor } from './harness.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-guides-');

const here = path.dirname(fileURLToPath(import.meta.url));
const cases = JSON.parse(fs.readFileSync(path.join(here, '../../ui/test/fixtures/guides/hostile-bodies.json'), 'utf8'));
const articles = [...cases, ['everything at once', cases.map(([, body]) => body).join('')]].map(([name, body], index) => ({
  id: 2000 + index, title: `Hostile ${name}`, body, updated_at: '2026-02-01T10:00:00Z',
}));
const host = 'support.robertsspaceindustries.com';
const category = path.join(home.work, 'fixtures', host, 'api/v2/help_center/en-us/categories/360000783053');
fs.mkdirSync(category, { recursive: true });
fs.writeFileSync(path.join(category, 'articles.json@per_page=100.json'), JSON.stringify({ articles, next_page: null }));
const fake = await httpsFake(host, home.work, path.join(home.work, 'fixtures'));

const allowedTags = ['p', 'div', 'span', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'strong', 'b', 'em', 'i',
  'u', 's', 'br', 'hr', 'blockquote', 'pre', 'code', 'a', 'img', 'figure', 'figcaption', 'table', 'thead', 'tbody', 'tr',
  'th', 'td', 'video', 'audio', 'source'];
const allowedAttributes = ['href', 'src', 'alt', 'title', 'id', 'colspan', 'rowspan', 'loading', 'controls', 'type'];

let program;
try {
  program = await drive(app, fake.env(home.env));
  const { exec, wd, sid } = program;
  await program.click(await program.element('css selector', "button.category-card[aria-label='Starter Guides']"));
  const rows = await waitFor(60000, async () =>
    (await exec("arguments[0](document.querySelectorAll('.guide-row').length)")) === articles.length);
  t.check('the view lists every hostile article', rows, JSON.stringify(fake.requests));

  const broken = [];
  // The summaries are toggled by a script click: a pointer click lands where the
  // button was, and the rows above move as earlier articles close and load.
  const toggle = (id) => exec(`document.querySelector('button.guide-summary[aria-controls="guide-' + arguments[0] + '"]').click();
    arguments[1](true);`, [id]);
  for (const { id, title } of articles) {
    await toggle(id);
    await program.element('css selector', `#guide-${id} .guide-content`);
    const held = await exec(`const done = arguments[arguments.length - 1];
      const content = document.querySelector('#guide-' + arguments[0] + ' .guide-content');
      for (const element of content.querySelectorAll('*')) {
        for (const type of ['mouseover', 'mouseenter', 'mousemove']) element.dispatchEvent(new MouseEvent(type, { bubbles: true }));
        element.focus();
        element.click();
      }
      // Pictures load lazily: each is brought into view and waited for in turn,
      // so a handler that would run on its load or error has had its chance.
      (async () => {
        for (const picture of content.querySelectorAll('img')) {
          if (picture.complete) continue;
          const settled = new Promise((r) => ['load', 'error'].forEach((type) => picture.addEventListener(type, r)));
          picture.scrollIntoView();
          await settled;
        }
      })().then(() => {
        const elements = [...content.querySelectorAll('*')];
        done({
          hostile: window.__hostile === undefined ? null : String(window.__hostile),
          tags: elements.map((e) => e.localName),
          attributes: elements.flatMap((e) => e.getAttributeNames()),
          hrefs: elements.map((e) => e.getAttribute('href')).filter((v) => v !== null),
          srcs: elements.map((e) => e.getAttribute('src')).filter((v) => v !== null),
        });
      });`, [id]);
    const faults = [
      held.hostile && `ran ${held.hostile}`,
      ...held.tags.filter((tag) => !allowedTags.includes(tag)).map((tag) => `element ${tag}`),
      ...held.attributes.filter((name) => !allowedAttributes.includes(name)).map((name) => `attribute ${name}`),
      ...held.hrefs.filter((href) => !href.startsWith('https://') && !href.startsWith('#')).map((href) => `href ${href}`),
      ...held.srcs.filter((src) => !src.startsWith('https://')).map((src) => `src ${src}`),
    ].filter(Boolean);
    if (faults.length > 0) broken.push(`${title}: ${faults.join(', ')}`);
    await toggle(id);
  }
  t.check('no article ran anything or kept markup outside the allowed lists', broken.length === 0, broken.join('; '));

  const alert = await wd('GET', `/session/${sid}/alert/text`).then((text) => text, () => null);
  t.check('no alert opened', alert === null, String(alert));
  const windows = await wd('GET', `/session/${sid}/window/handles`);
  t.check('the program has one window', windows.length === 1, JSON.stringify(windows));
  const url = await wd('GET', `/session/${sid}/url`);
  t.check('the page is still keldra://localhost/', url.startsWith('keldra://localhost/'), url);
  const intact = await exec('arguments[0](document.getElementById === Document.prototype.getElementById)');
  t.check('document.getElementById is intact', intact === true);
  await program.screenshot(path.join(artifacts, 'guides-desktop.png'));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
