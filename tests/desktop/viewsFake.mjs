// A fake of the outside hosts that answers every view from the browser tests'
// fixtures: shared by the window test of every view and the long-session
// benchmark.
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
