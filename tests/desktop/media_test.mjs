// Pictures and media in the real window, under the page's policy: a guide's
// picture and video and a listing photo, each on an https host that is no
// configured service, and a guide's video frame on a video host, all load
// from a loopback fake that the stand-in hands the web view's loads to; an
// inline script still does not run, and no load goes anywhere else.
//   node media_test.mjs <keldra binary> <artifact folder>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { drive, endRun, httpsFake, makeHome, pageStartSites, tally, waitFor } from './harness.mjs';

const [app, artifacts] = process.argv.slice(2);
fs.mkdirSync(artifacts, { recursive: true });
const t = tally();
const check = t.check;
const home = makeHome('keldra-media-');
const here = path.dirname(fileURLToPath(import.meta.url));
const uiFixtures = path.join(here, '../../ui/test/fixtures');

// What the web view loads itself. clip.webm: 4 VP8 frames of 32 x 24 (GStreamer
// videotestsrc ! vp8enc ! webmmux), which the web engine's own plugins decode.
const picture = 'https://pictures.example.com/guide/atlas.png';
const clip = 'https://clips.example.com/guide/clip.webm';
const photo = 'https://listings.uexcorp.space/photos/helmet.jpg';
const embed = 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ';
const served = {
  [picture]: ['image/png', fs.readFileSync(path.join(uiFixtures, 'api/cstone/images/atlas.png'))],
  [clip]: ['video/webm', fs.readFileSync(path.join(here, 'fixtures/clip.webm'))],
  [photo]: ['image/jpeg', fs.readFileSync(path.join(uiFixtures, 'api/uex-assets/data/vehicles/aurora-mr.jpg'))],
  [embed]: ['text/html', Buffer.from('<!doctype html><title>video</title>')],
};
const media = await httpsFake(Object.keys(served).map((url) => new URL(url).hostname), home.work, (req, res) => {
  const [type, body] = served[`https://${req.headers.host}${req.url}`] ?? [];
  if (!body) return res.writeHead(404).end();
  // the media player reads by ranges
  const range = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range ?? '');
  if (!range) return res.writeHead(200, { 'content-type': type, 'content-length': body.length }).end(body);
  const from = Number(range[1]);
  const to = Math.min(range[2] ? Number(range[2]) : body.length - 1, body.length - 1);
  res.writeHead(206, {
    'content-type': type, 'content-length': to - from + 1, 'content-range': `bytes ${from}-${to}/${body.length}`,
  }).end(body.subarray(from, to + 1));
});
const loaded = (url) => media.requests.some((r) => `https://${r.host}${r.url}` === url && r.status < 300);

// What the program fetches: one guide holding the picture, the video and a
// video link, and the listings with one photo on the helmet.
const fixtures = path.join(home.work, 'fixtures');
const put = (file, value) => {
  fs.mkdirSync(path.dirname(path.join(fixtures, file)), { recursive: true });
  fs.writeFileSync(path.join(fixtures, file), JSON.stringify(value));
};
const guide = {
  id: 3001, title: 'Pictures and media', updated_at: '2026-02-01T10:00:00Z',
  body: `<p>First steps.</p><img src="${picture}" alt="Atlas"><video src="${clip}"></video>` +
    '<p><a href="https://www.youtube.com/watch?v=dQw4w9WgXcQ">Watch the tour</a></p>',
};
put('support.robertsspaceindustries.com/api/v2/help_center/en-us/categories/360000783053/articles.json@per_page=100.json',
  { articles: [guide], next_page: null });
const uex = path.join(uiFixtures, 'api/uex');
for (const name of fs.readdirSync(uex)) {
  const answer = JSON.parse(fs.readFileSync(path.join(uex, name), 'utf8'));
  if (name.startsWith('marketplace_listings')) {
    for (const listing of answer.data) listing.photos = listing.title === 'Pembroke Armor Helmet' ? [photo] : [];
  }
  put(`api.uexcorp.space/2.0/${name}`, answer);
}
const services = await httpsFake(['support.robertsspaceindustries.com', ...pageStartSites], home.work, fixtures);

let program;
try {
  program = await drive(app, services.env(home.env), { webFakes: [media] });
  const { exec, outside } = program;
  const show = (selector) => exec(`const e = document.querySelector(arguments[0]);
    if (e) e.scrollIntoView({ block: 'center' }); arguments[1](!!e);`, [selector]);
  const state = (selector, expression) => exec(`const e = document.querySelector(arguments[0]);
    arguments[1](e ? ${expression} : null);`, [selector]);
  const openView = async (name) => {
    await exec("const b = document.querySelector('.status-hero .home-button'); if (b) b.click(); arguments[0](true);");
    await program.click(await program.element('css selector', `button.category-card[aria-label='${name}']`));
  };

  // --- a guide's picture, video and video frame
  await openView('Starter Guides');
  const summary = `button.guide-summary[aria-controls="guide-${guide.id}"]`;
  await program.element('css selector', summary, 60000);
  await exec('document.querySelector(arguments[0]).click(); arguments[1](true);', [summary]);
  const content = `#guide-${guide.id} .guide-content`;
  await program.element('css selector', `${content} video`);
  await show(`${content} img`);
  const width = await waitFor(60000, () => state(`${content} img`, 'e.complete && e.naturalWidth'));
  check('a guide picture on an outside host loads', width === 48, JSON.stringify(media.requests));
  await show(`${content} video`);
  const video = await waitFor(60000, async () => {
    const v = await state(`${content} video`, '({ ready: e.readyState, width: e.videoWidth, error: e.error?.code ?? null })');
    return v && (v.ready >= 1 || v.error !== null) && v;
  });
  check('a guide video on an outside host loads its metadata', video?.ready >= 1 && video.width === 32,
    JSON.stringify({ video, requests: media.requests }));
  await exec(`const b = document.querySelector('#guide-${guide.id} .guide-video button.refresh-button');
    if (b) b.click(); arguments[0](!!b);`);
  check("a guide's video frame loads from the video host", await waitFor(60000, () => loaded(embed)),
    JSON.stringify(media.requests));

  // --- a listing photo on a trade-data subdomain no service names
  await openView('Player Marketplace');
  const cover = ".player-listing-picture img";
  await program.element('css selector', cover, 60000);
  await show(cover);
  const photoWidth = await waitFor(60000, () => state(cover, 'e.complete && e.naturalWidth'));
  check('a listing photo on a trade-data subdomain loads', photoWidth === 40, JSON.stringify(media.requests));

  // --- what can act stays blocked
  const ran = await exec(`const done = arguments[0];
    const script = document.createElement('script');
    script.textContent = 'window.__inlineScript = true';
    document.head.append(script);
    const handler = document.createElement('img');
    handler.setAttribute('onerror', 'window.__inlineHandler = true');
    handler.addEventListener('error', () => setTimeout(() => done({
      script: !!window.__inlineScript, handler: !!window.__inlineHandler,
    })));
    handler.src = 'data:,not-a-picture';
    document.body.append(handler);`);
  check('an inline script and an inline handler do not run', ran?.script === false && ran?.handler === false,
    JSON.stringify(ran));

  const contained = await waitFor(30000, () => outside.outsideLoads().length > 0 && outside.escaped().length === 0);
  check('every outside load went to the loopback stand-in', contained,
    JSON.stringify({ loads: outside.outsideLoads(), escaped: outside.escaped() }));
  await program.screenshot(path.join(artifacts, 'media-desktop.png'));
} catch (error) {
  check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, services, media);
}
t.finish();
