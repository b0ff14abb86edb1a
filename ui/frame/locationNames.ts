// In-game location and terminal names as players know them: station codes from
// the game's data become the stations' names.

// Keys are in the key form of locationKey.
export const locationAliases: Readonly<Record<string, string>> = {
  'RR ARC LEO': 'Baijini Point',
  'ARC LEO': 'Baijini Point',
  'RR CRU LEO': 'Seraphim Station',
  'CRU LEO': 'Seraphim Station',
  SERAPHIM: 'Seraphim Station',
  'RR HUR LEO': 'Everus Harbor',
  'HUR LEO': 'Everus Harbor',
  'RR MIC LEO': 'Port Tressler',
  'MIC LEO': 'Port Tressler',
  'GREEN IMPERIAL HOUSING EXCHANGE': 'Grim HEX',
  GRIMHEX: 'Grim HEX',
  'MTP NEW BABBAGE': 'New Babbage',
  'CBD LORVILLE': 'Lorville',
  'LORVILLE L19': 'Lorville',
};

const stationNames: Readonly<Record<string, string>> = {
  ARC: 'Baijini Point',
  CRU: 'Seraphim Station',
  HUR: 'Everus Harbor',
  MIC: 'Port Tressler',
};

function locationKey(trimmed: string): string {
  return trimmed.toUpperCase().replace(/[^A-Z0-9]+/g, ' ').trim();
}

const lagrangeKey = /^RR (ARC|CRU|HUR|MIC) (L[1-5])$/;
const separator = '[ _-]+';
const stationInText = new RegExp(`RR${separator}(ARC|CRU|HUR|MIC)${separator}LEO`, 'gi');
const lagrangeInText = new RegExp(`RR${separator}(ARC|CRU|HUR|MIC)${separator}L([1-5])`, 'gi');

// A cleaned location or terminal name; "" for none.
export function normalizeLocationName(name: string | null | undefined): string {
  if (typeof name !== 'string') return '';
  const trimmed = name.trim();
  if (!trimmed) return '';
  const key = locationKey(trimmed);
  if (Object.hasOwn(locationAliases, key)) return locationAliases[key];
  const lagrange = lagrangeKey.exec(key);
  if (lagrange) return `${lagrange[1]}-${lagrange[2]}`;
  return trimmed
    .replace(stationInText, (_match, code: string) => stationNames[code.toUpperCase()])
    .replace(lagrangeInText, (_match, code: string, digit: string) => `${code.toUpperCase()}-L${digit}`);
}

// The first non-empty normalised name among the arguments, else "".
export function firstLocationName(...names: (string | null | undefined)[]): string {
  for (const name of names) {
    const normalized = normalizeLocationName(name);
    if (normalized) return normalized;
  }
  return '';
}
