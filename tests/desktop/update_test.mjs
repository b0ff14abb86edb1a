// An application update in the real program: a loopback HTTPS fake serves
// the release feed and a signed artefact (a copy of the program itself with a
// marker appended); the program, run from a copy in a temporary folder,
// offers the newer version, installs it over its own file and restarts into it.
// A tampered artefact first shows its error text and changes nothing.
//   node update_test.mjs <keldra> <keldra-release> <shell_probe> <artifact folder>
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { drive, httpsFake, makeHome, pageStartSites, sleep, tally, waitFor } from './harness.mjs';

const [app, releaseTool, probe, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = makeHome('keldra-update-');
const { work } = home;
const file = (name) => path.join(work, name);
const sha = (p) => crypto.createHash('sha256').update(fs.readFileSync(p)).digest('hex');

// The program under test: a copy that may be replaced, run through a wrapper
// that records its exit code.
const installed = file('bin/keldra');
fs.mkdirSync(path.dirname(installed));
fs.copyFileSync(app, installed);
fs.chmodSync(installed, 0o755);
const wrapper = file('bin/run.sh');
fs.writeFileSync(wrapper, `#!/bin/sh\n'${installed}' "$@"\necho $? > '${file('exit-code')}'\n`, { mode: 0o755 });

// A key pair, the artefact and its signature, a tampered copy.
const pubOut = execFileSync(releaseTool, ['keygen', '--public-key', file('test.pub'), '--secret-key', file('test.key')]).toString();
const pubkey = pubOut.match(/KELDRA_UPDATER_PUBKEY=(\S+)/)[1];
const artefact = file('keldra-0.99.0');
fs.writeFileSync(artefact, Buffer.concat([fs.readFileSync(app), Buffer.from('\nkeldra-update-marker\n')]));
execFileSync(releaseTool, ['sign', '--secret-key', file('test.key'), '--version', '0.99.0', '--output',
  file('artefact.minisig'), artefact]);
const tampered = file('keldra-0.99.0-tampered');
const bytes = fs.readFileSync(artefact);
bytes[bytes.length - 3] ^= 1;
fs.writeFileSync(tampered, bytes);
execFileSync(releaseTool, ['feed', '--version', '0.99.0', '--url', 'https://releases.keldra.app/keldra-0.99.0',
  '--signature', file('artefact.minisig'), '--output', file('latest.json')]);

let serveTampered = true;
const fake = await httpsFake(['releases.keldra.app', ...pageStartSites], work, {
  'releases.keldra.app': (req, res) => {
    if (req.url === '/latest.json') {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(fs.readFileSync(file('latest.json')));
    } else if (req.url === '/keldra-0.99.0') {
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      res.end(fs.readFileSync(serveTampered ? tampered : artefact));
    } else {
      res.writeHead(404);
      res.end();
    }
  },
});
const env = { ...fake.env(home.env), KELDRA_TEST_UPDATER_PUBKEY: pubkey };

const pidsOf = () => {
  try {
    return execFileSync('pgrep', ['-f', `^${installed}`]).toString().split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

let program;
try {
  // --- a tampered artefact: the error text, and the program file as it was
  const before = sha(installed);
  program = await drive(wrapper, env);
  const { exec } = program;
  const found = (selector) => exec('arguments[1](!!document.querySelector(arguments[0]))', [selector]);
  t.check('the newer version is offered', await waitFor(60000, () => found('.app-update-banner')));
  await program.click(await program.element('xpath', "//button[contains(., 'Install update')]"));
  // the settings show the updater's state as it changes: wait there for the failure
  await program.click(await program.element('css selector', 'button[aria-label="Open settings"]'));
  const error = await waitFor(120000, () => exec(
    "const e = document.querySelector('.settings-error'); arguments[0](e ? e.textContent : null);"));
  t.check('a tampered artefact shows the error text', !!error && error.length > 0, String(error));
  console.log(`the error text: ${error}`);
  t.check('and leaves the program file untouched', sha(installed) === before);
  await program.stop();
  await waitFor(30000, () => pidsOf().length === 0);

  // --- the real artefact: installed over the program, which restarts into it
  serveTampered = false;
  fs.rmSync(file('exit-code'), { force: true });  // left by the first run's end
  program = await drive(wrapper, env);
  t.check('the newer version is offered again', await waitFor(60000, () => program.exec(
    "arguments[0](!!document.querySelector('.app-update-banner'))")));
  const [oldPid] = pidsOf();
  await program.click(await program.element('xpath', "//button[contains(., 'Install update')]"));
  t.check('the old process ends with exit code 0', await waitFor(120000, () =>
    fs.existsSync(file('exit-code')) && fs.readFileSync(file('exit-code'), 'utf8').trim() === '0'));
  t.check('the program file is the new release', sha(installed) === sha(artefact),
    `${fs.statSync(installed).size} bytes, the release ${fs.statSync(artefact).size}`);
  let newPid;
  t.check('a new process runs', await waitFor(60000, () => {
    newPid = pidsOf().find((p) => p !== oldPid);
    return !!newPid;
  }));
  t.check('with its window visible', await waitFor(60000, () =>
    execFileSync(probe, ['windows', 'Keldra'], { env }).toString().includes('"mapped":true')));
  t.check('and the old one gone', !pidsOf().includes(oldPid));
  execFileSync('import', ['-window', 'root', path.join(artifacts, 'after-update.png')], { env });
  if (newPid) process.kill(Number(newPid), 'SIGKILL');
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await program?.stop();
  for (const pid of pidsOf()) process.kill(Number(pid), 'SIGKILL');
  fake.close();
  await home.remove();
}
t.finish();
