// Checks a built page: the document carries the first screen as markup; the
// two desktop-bridge modules (HTTP fetch, link opener), the browser preview's
// sample history and every view but home stay out of the start-up script, as
// chunks loaded on first use.
// Usage: node test/check-bundle.mjs DIST_DIR
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const dist = process.argv[2] ?? 'dist';
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const entry = /<script[^>]+src="\/([^"]+\.js)"/.exec(html)?.[1];
const problems = [];
if (!entry) problems.push('index.html names no page script');
if (!/<link[^>]+rel="stylesheet"[^>]+href="\/assets\/[^"]+\.css"/.test(html)) problems.push('index.html names no style sheet');
// the first screen is markup in the document, painted before any script runs;
// the page's policy refuses inline scripts and style attributes there
const root = /<div id="root"[^>]*>([\s\S]*)<\/div>\s*<\/body>/.exec(html)?.[1] ?? '';
if ((root.match(/class="category-card"/g) ?? []).length !== 13) problems.push('index.html carries no first screen with the 13 home cards');
if (/<script(?![^>]*\ssrc=)[^>]*>/.test(html)) problems.push('index.html has an inline script');
if (/<[^>]+\sstyle=/.test(html)) problems.push('index.html has a style attribute');
const assets = readdirSync(join(dist, 'assets'));
if (assets.filter((name) => name.endsWith('.css')).length !== 1) problems.push('the page has more than one style sheet');
// the start-up script: the entry, which paints nothing itself, and the main
// chunk it loads after the first paint
const main = assets.find((name) => /^main-.*\.js$/.test(name));
if (!main) problems.push('no main chunk');
const startupText = [entry, main && `assets/${main}`].filter(Boolean).map((file) => readFileSync(join(dist, file), 'utf8')).join('\n');
for (const command of ['plugin:opener|open_url', 'plugin:http|fetch']) {
  if (startupText.includes(command)) problems.push(`the start-up script carries ${command}`);
}
if (!/<div id="root" data-first-screen>/.test(html)) problems.push('the first screen is not marked');
if (!assets.some((name) => /^linkOpener-.*\.js$/.test(name))) problems.push('no link-opener chunk');
if (!assets.some((name) => /^previewData-.*\.js$/.test(name))) problems.push('the sample history is not a chunk of its own');
// a view imported from the start-up code would leave no chunk of its own
const views = ['LiveSessionsView', 'BlueprintsView', 'MyRsiView', 'OrganizationsView', 'StarterGuidesView', 'MarketView',
  'TradeRoutesView', 'PlayerMarketplaceView', 'ForumViews', 'NewsView', 'StatusView', 'ShipsView', 'ComponentsView'];
for (const view of views) {
  if (!assets.some((name) => name.startsWith(`${view}-`) && name.endsWith('.js'))) problems.push(`${view} is not a chunk of its own`);
}
if (!readdirSync(dist).includes('made-by-community.png')) problems.push('no footer picture');
if (problems.length) {
  console.error(`check-bundle: ${problems.join('; ')}`);
  process.exit(1);
}
console.log(`check-bundle: ${dist} ok (${assets.length} assets)`);
