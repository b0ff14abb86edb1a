// Views at rest run no endless animation: the home page, Live Sessions with its
// tracker following a log, and a list view, each once its data shows and
// whatever was pending has ended. One that never ends keeps the engine
// repainting, a core busy, for as long as the view stays open.
//   node at_rest_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, httpsFake, pageStartSites, patienceMs, restingHome, restingViews, runningEndlessAnimations,
  showView, tally, waitFor, windowPicture } from './harness.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const home = restingHome('keldra-at-rest-');
const fake = await httpsFake(pageStartSites, home.work);

let program;
try {
  program = await drive(app, fake.env(home.env), { webFakes: [fake] });
  for (const [view, title, ready] of restingViews) {
    t.check(`${view}: the view shows its data`, await showView(program, title, ready), ready);
    // a turning icon of a load still under way ends with it; what runs on
    // past every load runs for ever
    let running = [];
    const rests = await waitFor(patienceMs, async () => (running = await runningEndlessAnimations(program)).length === 0);
    t.check(`${view}: at rest no endless animation runs`, rests, running.join(', '));
    fs.writeFileSync(path.join(artifacts, `at-rest-${view}.png`), windowPicture());
  }
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
