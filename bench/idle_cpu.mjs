// Drives the window for bench/idle_cpu.sh, which says what it measures: per
// run, each program in turn opens each view, leaves it alone for `seconds` and
// takes the processor time its processes used meanwhile; prints one JSON object.
//   node bench/idle_cpu.mjs RUNS SECONDS PROGRAM...
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import { drive, endRun, httpsFake, pageStartSites, restingHome, restingViews as views, runningEndlessAnimations,
  showView, sleep } from '../tests/desktop/harness.mjs';

const [runs, seconds] = process.argv.slice(2, 4).map(Number);
const programs = process.argv.slice(4);
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']));
const load = () => os.loadavg()[0];
// ticks of the program and its descendants, as [ui, web, network, other]
const treeTicks = (pid) => execFileSync('bash', ['-c', '. bench/window.sh && tree_sum ticks_of "$1"', 'ticks', String(pid)])
  .toString().trim().split(' ').map(Number);

// Percent of one core per process while the window is left alone for
// `seconds`, after 5 s in which what its first paint set going ends, as a
// user leaves it.
async function restingPercent(pid) {
  await sleep(5000);
  const before = treeTicks(pid);
  const start = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const after = treeTicks(pid);
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  return after.map((ticks, i) => (100 * (ticks - before[i])) / ticksPerSecond / elapsed);
}

// One start of `app`: each view's percent of one core, per process.
async function oneRun(app) {
  const home = restingHome('keldra-idle-cpu-');
  const fake = await httpsFake(pageStartSites, home.work);
  let program;
  const figures = {};
  try {
    program = await drive(app, fake.env(home.env), { webFakes: [fake] });
    const pid = Number(execFileSync('pgrep', ['-P', String(program.driverPid), '-x', 'keldra']).toString().trim());
    for (const [view, title, ready] of views) {
      if (!(await showView(program, title, ready, { settled: true }))) throw new Error(`${view} never showed ${ready}`);
      const percent = await restingPercent(pid);
      figures[view] = { percent, endlessAnimations: await runningEndlessAnimations(program) };
    }
  } finally {
    await endRun(program, home, fake);
  }
  return figures;
}

// The yardstick: a bare GTK + WebKitGTK window on a tiny page, left alone as
// long, on the same display and renderer; none without the release tree.
const bareWindow = 'build/release/bench/bare_webview';
async function bareRun() {
  if (!fs.existsSync(bareWindow)) return null;
  const bare = spawn(bareWindow, [], { stdio: 'ignore' });
  try {
    return (await restingPercent(bare.pid)).reduce((sum, percent) => sum + percent, 0);
  } finally {
    bare.kill();
  }
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const round = (value) => Math.round(value * 100) / 100;

const loadBefore = load();
const results = Object.fromEntries(programs.map((app) => [app, []]));
// the programs in turn, so a busy machine slows each alike
const bareRuns = [];
for (let run = 0; run < runs; run++) {
  for (const app of programs) results[app].push(await oneRun(app));
  bareRuns.push(await bareRun());
}
const loadAfter = load();

const bareCpu = bareRuns.every((r) => r !== null) ? round(median(bareRuns)) : null;
const summary = (perRun) => {
  const out = {};
  for (const [view] of views) {
    const of = (i) => round(median(perRun.map((r) => r[view].percent[i])));
    const totals = perRun.map((r) => round(r[view].percent.reduce((a, b) => a + b, 0)));
    out[view] = {
      cpuPercent: round(median(totals)), runs: totals,
      byProcess: { ui: of(0), web: of(1), network: of(2), other: of(3) },
      endlessAnimations: perRun.at(-1)[view].endlessAnimations,
    };
  }
  out.gameplayToHome = round(out.gameplay.cpuPercent / out.home.cpuPercent);
  if (bareCpu) out.homeToBareWindow = round(out.home.cpuPercent / bareCpu);
  return out;
};
const json = {
  runs, seconds, load: [round(loadBefore), round(loadAfter)],
  renderer: Object.fromEntries(['WEBKIT_SKIA_ENABLE_CPU_RENDERING', 'WEBKIT_DISABLE_COMPOSITING_MODE']
    .map((name) => [name, process.env[name] ?? ''])),
  bareWindow: bareCpu === null ? null : { cpuPercent: bareCpu, runs: bareRuns.map(round) },
  programs: Object.fromEntries(programs.map((app) => [app, summary(results[app])])),
};
fs.writeSync(Number(process.env.json_fd ?? 1), `${JSON.stringify(json)}\n`);
