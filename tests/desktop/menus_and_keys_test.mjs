// The window's right-click menu and keys in the real program: real clicks of
// the right button and real key presses (XTest, through shell_probe) on a
// small fixture of places; the test build writes each menu's items to
// KELDRA_TEST_MENU_LOG.
//   node menus_and_keys_test.mjs <keldra binary> <shell_probe binary> <artifact folder>
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, httpsFake, makeHome, pageStartSites, patienceMs, tally, waitFor } from './harness.mjs';

const [app, probe, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-menus-');
const menuLog = path.join(home.work, 'menus.jsonl');
const menus = () => (fs.existsSync(menuLog) ? fs.readFileSync(menuLog, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);
const popups = () => Number(execFileSync(probe, ['popups']).toString().trim());
const fake = await httpsFake(pageStartSites, home.work);

// Where a right click lands and what its menu holds (the engine's own action
// names); each place is set up afresh, as a selection moves with focus.
const places = [
  { what: 'a blank spot of the page', at: '#menu-blank', menu: [] },
  { what: 'a link', at: '#menu-link', menu: [] },
  { what: 'a picture', at: '#menu-picture', menu: [] },
  { what: 'selected text', at: '#menu-words', select: true, menu: ['copy'] },
  { what: 'a text field', at: '#menu-field', menu: ['cut', 'copy', 'paste', 'select-all'] },
  { what: 'selected text in a text field', at: '#menu-field', selectField: true, menu: ['cut', 'copy', 'paste', 'select-all'] },
];

let program;
try {
  program = await drive(app, { ...fake.env(home.env), KELDRA_TEST_MENU_LOG: menuLog });
  const { exec } = program;
  // styles set through the DOM: the page's policy refuses inline style attributes
  await exec(`const place = (tag, id, style, set = () => {}) => {
      const e = document.createElement(tag);
      e.id = id;
      e.style.cssText = 'position:absolute;left:20px;' + style;
      set(e);
      return e;
    };
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:0;top:0;width:640px;height:480px;z-index:99999;background:#090c10;color:#e7edf4;font-size:24px';
    box.append(
      place('input', 'menu-field', 'top:20px;width:240px;height:32px', (e) => { e.value = 'typed text'; }),
      place('p', 'menu-words', 'top:80px;margin:0', (e) => { e.textContent = 'selected words'; }),
      place('a', 'menu-link', 'top:140px', (e) => { e.href = '#nowhere'; e.textContent = 'a link'; }),
      place('img', 'menu-picture', 'top:200px;width:60px;height:60px', (e) => {
        e.alt = '';
        e.src = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60"><rect width="60" height="60" fill="#70d4ed"/></svg>');
      }),
      place('div', 'menu-blank', 'left:400px;top:300px;width:200px;height:150px'));
    document.body.append(box);
    arguments[0](true);`);
  for (const place of places) {
    const rect = await exec(`const e = document.querySelector(arguments[0]);
      getSelection().removeAllRanges();
      document.activeElement?.blur();
      if (arguments[1]) { const r = document.createRange(); r.selectNodeContents(e); getSelection().addRange(r); }
      if (arguments[2]) { e.focus(); e.select(); }
      const b = e.getBoundingClientRect();
      arguments[3]({ x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) });`,
    [place.at, !!place.select, !!place.selectField]);
    const before = menus().length;
    execFileSync(probe, ['click', 'Keldra', String(rect.x), String(rect.y), '3']);
    const shown = await waitFor(patienceMs, () => menus().length > before && menus()[before]);
    t.check(`a right click on ${place.what} offers ${place.menu.join(', ') || 'no menu'}`,
      JSON.stringify(shown) === JSON.stringify(place.menu), JSON.stringify(shown));
    if (place.menu.length) {
      t.check(`the menu on ${place.what} shows`, await waitFor(patienceMs, () => popups() > 0), `${popups()} pop-ups`);
      // the whole screen: the menu is a window of its own
      if (place.selectField) execFileSync('import', ['-window', 'root', path.join(artifacts, 'menus-text-field.png')]);
      execFileSync(probe, ['key', 'Keldra', 'Escape']);
      await waitFor(patienceMs, () => popups() === 0);
    } else {
      t.check(`no menu shows on ${place.what}`, popups() === 0, `${popups()} pop-ups`);
    }
  }

  // with the tray setting off, Ctrl+W closes as the close button does: the
  // program ends (the acceptance checks the setting on: the window hides)
  const off = await program.invoke('set_close_to_tray', { enabled: false });
  execFileSync(probe, ['key', 'Keldra', 'ctrl+w']);
  t.check('Ctrl+W with "Keep running in system tray" off ends the program',
    off.ok && await waitFor(patienceMs, home.programGone), JSON.stringify(off));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
