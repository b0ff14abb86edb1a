// One loopback HTTPS fake in the place of two outside hosts at once, answering
// the program's fetches from fixture files laid out as the browser fake's.
//   node outside_hosts_test.mjs <keldra binary>
import fs from 'node:fs';
import path from 'node:path';
import { drive, endRun, httpsFake, makeHome, pageStartSites, tally } from './harness.mjs';

const [app] = process.argv.slice(2);
const t = tally();
const home = makeHome('keldra-hosts-');
const fixtures = path.join(home.work, 'fixtures');
const put = (file, text) => {
  fs.mkdirSync(path.dirname(path.join(fixtures, file)), { recursive: true });
  fs.writeFileSync(path.join(fixtures, file), text);
};
put('api.uexcorp.space/2.0/star_systems.json', '{"status":"ok","data":[{"id":7,"name":"Stanton"}]}');
put('api.star-citizen.wiki/api/vehicles@page=2.json', '{"data":[{"name":"Cutlass Black"}]}');

const hosts = ['api.uexcorp.space', 'api.star-citizen.wiki'];
// the page's own start reads land here too (and find no fixture)
const fake = await httpsFake([...hosts, ...pageStartSites], home.work, fixtures);

let program;
try {
  program = await drive(app, fake.env(home.env));
  const get = async (url) => {
    const rid = await program.invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
    const head = rid.ok ? await program.invoke('plugin:http|fetch_send', { rid: rid.value }) : rid;
    const body = head.ok ? await program.invoke('plugin:http|fetch_read_body', { rid: head.value.rid }) : head;
    return body.ok ? { status: head.value.status, text: Buffer.from(body.value, 'base64').toString() } : { error: body.error };
  };
  const cases = [
    ['https://api.uexcorp.space/2.0/star_systems', 200, 'Stanton'],
    ['https://api.star-citizen.wiki/api/vehicles?page=2', 200, 'Cutlass Black'],
    ['https://api.star-citizen.wiki/api/vehicles?page=3', 404, 'no fixture'],
  ];
  for (const [url, status, text] of cases) {
    const answer = await get(url);
    t.check(`${url} answers ${status} from the fake`, answer.status === status && answer.text?.includes(text),
      JSON.stringify(answer));
  }
  const seen = fake.requests.filter((r) => hosts.includes(r.host)).map((r) => `${r.host} ${r.url}`);
  // the page's own data hooks read the same hosts meanwhile
  t.check('each request reached the fake as its own host', [
    'api.uexcorp.space /2.0/star_systems',
    'api.star-citizen.wiki /api/vehicles?page=2',
    'api.star-citizen.wiki /api/vehicles?page=3',
  ].every((request) => seen.includes(request)), JSON.stringify(seen));
} catch (error) {
  t.check('the run finished', false, error.stack);
} finally {
  await endRun(program, home, fake);
}
t.finish();
