// The route engine's first call in a process of its own, as the Trade Routes
// view makes it once the real-size market has arrived, then the calls a user's
// typed funds make. The snapshot is built and its garbage collected before the
// clock starts: the first figure is the engine's own work while the script
// engine has optimised none of it, not the collection of what building the
// market left behind. Run by hand, or once per run by bench/views.mjs:
//   node --expose-gc bench/engineCold.mjs
// Prints one JSON object (ms).
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

if (typeof globalThis.gc !== 'function') {
  console.error('engineCold.mjs: run it with node --expose-gc');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const seed = 40;
const importTs = async (path) => (await runnerImport(join(here, path))).module;
const { buildTradeMarket } = await importTs('../trading/tradeMarketClient.ts');
const engine = await importTs('../trading/tradeRouteSearch.ts');
const { realSizeAnswer } = await importTs('../test/realSizeSet.ts');

const list = (path) => realSizeAnswer(path, seed).data;
const snapshot = buildTradeMarket(list('/api/uex/star_systems'), list('/api/uex/terminals/?type=commodity'), list('/api/uex/commodities_prices_all'));
const stanton = snapshot.systems.find((system) => system.name === 'Stanton')?.id ?? null;
const criteria = (funds) => ({
  cargoCapacity: 120,
  funds,
  originSystemId: stanton,
  destinationSystemId: stanton,
  originTerminalId: null,
  destinationTerminalId: null,
  autoloadOnly: false,
  cargoAccessMode: 'standard',
});
const timed = (run) => {
  const started = performance.now();
  run();
  return performance.now() - started;
};
const round = (ms) => Number(ms.toFixed(1));

globalThis.gc();
const coldMs = timed(() => engine.rankTradeRoutes(snapshot, criteria(null), 'profit').first(40));
// the funds a user types, one character at a time
const warmMs = ['1', '15', '150', '1500', '15000', '150000', '1500000'].map((funds) =>
  timed(() => engine.rankTradeRoutes(snapshot, criteria(Number(funds)), 'profit').first(40)),
);
console.log(JSON.stringify({ prices: snapshot.prices.length, terminals: snapshot.terminals.length, coldMs: round(coldMs), warmMs: warmMs.map(round) }));
