// Fakes of the outside hosts answering from the browser tests' fixtures: every
// view's (shared by the window test of every view and the long-session
// benchmark), and the trade-data API's alone.
import fs from 'node:fs';
import path from 'node:path';
import { browserFixtures, httpsFake } from './harness.mjs';

// The outside hosts as the page addresses them, each folder linked to the
// browser tests' fixtures of the proxy path (or fake host) that stands for it.
const hostFolders = {
  'api.uexcorp.space/2.0': 'api/uex',
  'assets.uexcorp.space': 'api/uex-assets',
  'api.star-citizen.wiki/api': 'api/sc-wiki',
  'finder.cstone.space': 'api/cstone',
  'media.starcitizen.tools': 'api/sc-tools-media',
  'support.robertsspaceindustries.com': 'api/rsi-guides',
  'status.robertsspaceindustries.com': 'hosts/status.robertsspaceindustries.com',
  'media.robertsspaceindustries.com': 'hosts/media.robertsspaceindustries.com',
  'robertsspaceindustries.com/spectrum': 'api/rsi-spectrum/spectrum',
  'robertsspaceindustries.com/alexandria': 'api/rsi-comm-link/alexandria',
  'robertsspaceindustries.com/comm-link': 'api/rsi-comm-link/en/comm-link',
  'robertsspaceindustries.com/en/comm-link': 'hosts/robertsspaceindustries.com/en/comm-link',
  'robertsspaceindustries.com/en/community': 'api/rsi-organizations/en/community',
  'robertsspaceindustries.com/en/orgs': 'api/rsi-organizations/en/orgs',
  'robertsspaceindustries.com/en/citizens': 'api/rsi-citizens/en/citizens',
};

// A loopback fake of every outside host the views read, its fixtures laid
// out in the temporary `home`.
export async function viewsFake(home) {
  const fixtureRoot = path.dirname(browserFixtures);
  const fixtures = path.join(home.work, 'fixtures');
  for (const [place, folder] of Object.entries(hostFolders)) {
    fs.mkdirSync(path.dirname(path.join(fixtures, place)), { recursive: true });
    fs.symlinkSync(path.join(fixtureRoot, folder), path.join(fixtures, place));
  }
  const hosts = [...new Set(Object.keys(hostFolders).map((place) => place.split('/')[0]))];
  return httpsFake(hosts, home.work, fixtures);
}

// A loopback fake of the trade-data API: the preview's "/api/uex/<path>"
// fixtures, copied into `home` as the API's "/2.0/<path>" for `edit(folder)`
// to change before it answers.
export function uexFake(home, edit = () => {}) {
  const fixtures = path.join(home.work, 'fixtures');
  const api = path.join(fixtures, 'api.uexcorp.space', '2.0');
  fs.cpSync(path.join(path.dirname(browserFixtures), 'api/uex'), api, { recursive: true });
  edit(api);
  return httpsFake('api.uexcorp.space', home.work, fixtures);
}
