// The outside services' raw answers at the size the real ones have (241
// vehicles, 3,000 items, 200 commodities priced about 19,000 times in 300
// terminals, 800 blueprints), in the fixtures' shapes and the real services'
// forms. Everything follows from the seed, so a benchmark or a storage test
// sees the same data on every run; nothing is fetched.

import { seededRandom } from './seededRandom';

export const realSizeCounts = {
  vehicles: 241,
  items: 3000,
  commodities: 200,
  commodityTerminals: 300,
  commodityPriceRows: 19_000,
  blueprints: 800,
  blueprintPageSize: 200,
  listings: 600,
} as const;

export const realSizeGameVersion = '4.2.0-LIVE.9876543';

// The item categories the components view reads (the client's own list).
const componentCategories: readonly (readonly [id: number, section: string, category: string])[] = [
  [19, 'Systems', 'Coolers'],
  [21, 'Systems', 'Shield Generators'],
  [22, 'Propulsion', 'Quantum Drives'],
  [23, 'Vehicle Weapons', 'Guns'],
  [82, 'Utility', 'Tractor Beams'],
  [83, 'Utility', 'Salvage Heads'],
  [86, 'Utility', 'Scanners'],
  [74, 'Propulsion', 'Jump Modules'],
  [25, 'Vehicle Weapons', 'Missile Racks'],
  [26, 'Vehicle Weapons', 'Missiles'],
  [29, 'Systems', 'Power Plants'],
  [30, 'Vehicle Weapons', 'Turrets'],
  [31, 'Avionics', 'Radars'],
  [67, 'Propulsion', 'Fuel Intakes'],
  [110, 'Propulsion', 'Fuel Tanks'],
  [32, 'Mining', 'Mining Lasers'],
  [33, 'Mining', 'Mining Modules'],
  [34, 'Vehicle Weapons', 'Bombs'],
  [35, 'Avionics', 'Flight Blades'],
  [70, 'Utility', 'Salvage Modifiers'],
  [79, 'Systems', 'Life Support'],
  [90, 'Vehicle Weapons', 'Point Defense'],
];
export const realSizeComponentCategoryIds: readonly number[] = componentCategories.map(([id]) => id);

type Random = () => number;

// One stream of numbers per list, so a list's data does not depend on the others.
function seeded(seed: number, stream: number): Random {
  return seededRandom(Math.imul(seed | 0, 0x9e3779b1) ^ Math.imul(stream, 0x85ebca6b));
}

const between = (random: Random, low: number, high: number) => low + Math.floor(random() * (high - low + 1));
const pick = <T>(random: Random, list: readonly T[]): T => list[Math.floor(random() * list.length)];
const flag = (random: Random, chance: number) => (random() < chance ? 1 : 0);

function uuidFrom(random: Random): string {
  const hex = (digits: number) =>
    Array.from({ length: digits }, () => Math.floor(random() * 16).toString(16)).join('');
  return `${hex(8)}-${hex(4)}-4${hex(3)}-${pick(random, ['8', '9', 'a', 'b'])}${hex(3)}-${hex(12)}`;
}

const slugOf = (name: string) => name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

const manufacturers = [
  'Aegis Dynamics', 'Anvil Aerospace', 'Argo Astronautics', 'Banu', 'Consolidated Outland',
  'Crusader Industries', 'Drake Interplanetary', 'Esperia', 'Gatac Manufacture', 'Greycat Industrial',
  'Kruger Intergalactic', 'MISC', 'Mirai', 'Origin Jumpworks', 'Roberts Space Industries',
  'Tumbril Land Systems', 'Aopoa', 'Klaus & Werner', 'Gorgon Defender Industries', 'Behring',
  'Wen/Cassel Propulsion', 'Juno Starwerk', 'Basilisk', 'Sakura Sun', 'Tyler Design & Tech',
];
const wordsA = [
  'Aurora', 'Cutlass', 'Hammerhead', 'Nova', 'Constellation', 'Freelancer', 'Vanguard', 'Hornet',
  'Gladius', 'Sabre', 'Retaliator', 'Caterpillar', 'Starfarer', 'Carrack', 'Prospector', 'Vulture',
  'Reclaimer', 'Mercury', 'Corsair', 'Spirit', 'Zeus', 'Polaris', 'Perseus', 'Hercules', 'Valkyrie',
  'Redeemer', 'Arrow', 'Talon', 'Buccaneer', 'Herald', 'Terrapin', 'Eclipse', 'Harbinger', 'Scorpius',
];
const wordsB = ['MR', 'LN', 'Black', 'Red', 'Blue', 'Explorer', 'Warden', 'Sentinel', 'Harbinger', 'Mk II', 'Ghost', 'Tracker', 'C2', 'A2', 'M2', 'Executive', 'Expedition', 'Pirate'];
const systems = [
  ['68', 'Stanton', 'ST', 1, 1, 1, 'United Empire of Earth'],
  ['64', 'Pyro', 'PY', 1, 1, 0, null],
  ['55', 'Nyx', 'NY', 1, 1, 0, null],
  ['63', 'Castra', 'CA', 0, 0, 0, null],
  ['70', 'Terra', 'TE', 0, 0, 0, 'United Empire of Earth'],
  ['71', 'Magnus', 'MA', 0, 0, 0, null],
  ['72', 'Oso', 'OS', 0, 0, 0, null],
  ['73', 'Hadrian', 'HA', 0, 0, 0, null],
] as const;
const livePlaces: Record<string, { planets: string[]; moons: string[]; stations: string[]; cities: string[]; outposts: string[] }> = {
  Stanton: {
    planets: ['Hurston', 'Crusader', 'ArcCorp', 'microTech'],
    moons: ['Arial', 'Aberdeen', 'Magda', 'Ita', 'Cellin', 'Daymar', 'Yela', 'Lyria', 'Wala', 'Calliope', 'Clio', 'Euterpe'],
    stations: ['Everus Harbor', 'Seraphim Station', 'Baijini Point', 'Port Tressler', 'Grim HEX', 'HUR-L1', 'CRU-L1', 'ARC-L1', 'MIC-L1'],
    cities: ['Lorville', 'Orison', 'Area18', 'New Babbage'],
    outposts: ['Shubin Mining Facility SAL-2', 'Benson Mining Outpost', 'Deakins Research', 'Rayari Kaltag Research Outpost', 'ArcCorp Mining Area 141'],
  },
  Pyro: {
    planets: ['Pyro I', 'Monox', 'Bloom', 'Pyro IV', 'Pyro V', 'Terminus'],
    moons: ['Ignis', 'Vatra', 'Adir', 'Fairo', 'Fuego', 'Vuur'],
    stations: ['Ruin Station', 'Checkmate', 'Orbituary', 'Starlight Service Station', 'Patch City'],
    cities: [],
    outposts: ["Rat's Nest", 'Dudley & Daughters', 'Chawla\'s Beach', 'Rough Landing', 'Endgame'],
  },
  Nyx: {
    planets: ['Delamar'],
    moons: [],
    stations: ['Levski'],
    cities: [],
    outposts: ['Glaciem Ring Outpost'],
  },
};
const liveSystems = systems.filter(([, , , available]) => available === 1);
const commodityWords = [
  'Agricium', 'Aluminum', 'Beryl', 'Bexalite', 'Borase', 'Copper', 'Corundum', 'Diamond', 'Gold',
  'Hadanite', 'Hephaestanite', 'Iron', 'Laranite', 'Quantanium', 'Quartz', 'Taranite', 'Titanium',
  'Tungsten', 'Astatine', 'Fluorine', 'Hydrogen', 'Iodine', 'Nitrogen', 'Chlorine', 'Medical Supplies',
  'Processed Food', 'Stims', 'Scrap', 'Waste', 'Distilled Spirits', 'Revenant Tree Pollen', 'Ranta Dung',
];
const commodityKinds = ['', ' (Raw)', ' (Ore)', ' Refined', ' Composite', ' Fuel', ' Gel', ' Crystals'];

function placeOf(random: Random, systemName: string) {
  const places = livePlaces[systemName];
  const kind = pick(random, ['station', 'city', 'outpost', 'moon'] as const);
  const planet = pick(random, places.planets);
  const choose = (list: string[]) => (list.length ? pick(random, list) : null);
  return {
    space_station_name: kind === 'station' ? choose(places.stations) : null,
    city_name: kind === 'city' ? choose(places.cities) : null,
    outpost_name: kind === 'outpost' ? choose(places.outposts) : null,
    moon_name: kind === 'moon' || kind === 'outpost' ? choose(places.moons) : null,
    planet_name: planet,
    orbit_name: planet,
  };
}

// ---- vehicles ----

const roleFlags = [
  'is_starter', 'is_military', 'is_cargo', 'is_exploration', 'is_mining', 'is_salvage', 'is_medical',
  'is_racing', 'is_bomber', 'is_carrier', 'is_passenger', 'is_refuel', 'is_repair', 'is_datarunner',
  'is_interdiction', 'is_stealth', 'is_industrial', 'is_science', 'is_construction',
];

// The vehicle list: `url_photos` as JSON text with escaped slashes and no
// `url_photo`, as the real API sends them.
export function realSizeVehicles(seed = 1): unknown {
  const random = seeded(seed, 1);
  const data = Array.from({ length: realSizeCounts.vehicles }, (_, index) => {
    const id = index + 1;
    const company = pick(random, manufacturers);
    const name = `${pick(random, wordsA)} ${pick(random, wordsB)}${index >= wordsA.length * 4 ? ` ${id}` : ''}`;
    const slug = slugOf(name);
    const ground = flag(random, 0.12);
    const photos = Array.from(
      { length: between(random, 0, 4) },
      (_, n) => `https://media.example.com/${slug}/${n === 0 ? 'store_slideshow_large' : `slide_${n}`}.png`,
    );
    const crewMin = between(random, 1, 4);
    return {
      id,
      id_parent: between(random, 0, 200),
      ids_vehicles_loaners: random() < 0.2 ? `,${between(random, 1, 240)},${between(random, 1, 240)},` : '',
      id_company: between(random, 1, 40),
      uuid: uuidFrom(random),
      slug,
      name,
      name_full: `${company.split(' ')[0]} ${name}`,
      company_name: company,
      is_addon: flag(random, 0.03),
      is_spaceship: ground ? 0 : 1,
      is_ground_vehicle: ground,
      is_concept: flag(random, 0.15),
      ...Object.fromEntries(roleFlags.map((role) => [role, flag(random, 0.18)])),
      scu: between(random, 0, 40) * pick(random, [1, 1, 2, 8, 24]),
      crew: random() < 0.5 ? String(crewMin) : `${crewMin},${crewMin + between(random, 1, 8)}`,
      mass: between(random, 1_000, 9_000_000),
      length: between(random, 5, 250),
      width: between(random, 3, 150),
      height: between(random, 2, 60),
      fuel_quantum: between(random, 0, 5_000),
      fuel_hydrogen: between(random, 0, 50_000),
      container_sizes: '1,2,4,8,16,32',
      pad_type: pick(random, ['XS', 'S', 'M', 'L', 'XL', '']),
      game_version: '4.2',
      url_store: random() < 0.8 ? `https://robertsspaceindustries.com/pledge/ships/${slug}/${slug}` : '',
      url_brochure: '',
      url_hotsite: '',
      url_video: '',
      url_photos: photos.length ? JSON.stringify(photos).replaceAll('/', '\\/') : '',
      date_added: 1702076400 + between(random, 0, 60_000_000),
      date_modified: 1740000000 + between(random, 0, 25_000_000),
    };
  });
  return { status: 'ok', http_code: 200, message: '', data };
}

// Shops of one type in the live systems, with ids from firstId.
function shopTerminals(random: Random, count: number, firstId: number, type: string, shops: readonly string[]) {
  return Array.from({ length: count }, (_, index) => {
    const [systemId, systemName] = pick(random, liveSystems);
    const place = placeOf(random, systemName);
    const shop = pick(random, shops);
    const where = place.space_station_name ?? place.city_name ?? place.outpost_name ?? place.planet_name;
    return {
      id: firstId + index,
      id_star_system: systemId,
      name: `${shop} - ${where}`,
      nickname: `${shop} ${where}`,
      displayname: `${shop} - ${where}`,
      type,
      ...place,
      star_system_name: systemName,
      is_available: 1,
      is_available_live: 1,
      is_visible: 1,
    };
  });
}

const vehicleShops = ['New Deal', 'Astro Armada', "Teach's Ship Shop", 'Vantage Rentals', 'Crusader Showroom', "Cousin Crow's"];

function vehicleTerminalsOf(seed: number, type: 'vehicle_buy' | 'vehicle_rent') {
  const buying = type === 'vehicle_buy';
  return shopTerminals(seeded(seed, buying ? 2 : 3), buying ? 30 : 20, buying ? 1000 : 1100, type, vehicleShops);
}

export function realSizeVehicleTerminals(seed = 1, type: 'vehicle_buy' | 'vehicle_rent' = 'vehicle_buy'): unknown {
  return { status: 'ok', http_code: 200, message: '', data: vehicleTerminalsOf(seed, type) };
}

function vehiclePriceRows(seed: number, type: 'vehicle_buy' | 'vehicle_rent') {
  const random = seeded(seed, type === 'vehicle_buy' ? 4 : 5);
  const terminals = vehicleTerminalsOf(seed, type);
  const rows: Record<string, unknown>[] = [];
  for (let vehicle = 1; vehicle <= realSizeCounts.vehicles; vehicle++) {
    const shops = between(random, 0, type === 'vehicle_buy' ? 6 : 3);
    for (let n = 0; n < shops; n++) {
      const terminal = pick(random, terminals);
      const price = between(random, 20, 30_000) * (type === 'vehicle_buy' ? 1000 : 10);
      rows.push({
        id: rows.length + 1,
        id_vehicle: vehicle,
        id_terminal: terminal.id,
        [type === 'vehicle_buy' ? 'price_buy' : 'price_rent']: random() < 0.05 ? 0 : price,
        date_added: 1702076400 + between(random, 0, 60_000_000),
        date_modified: 1760000000 + between(random, 0, 5_000_000),
        vehicle_name: `Vehicle ${vehicle}`,
        terminal_name: terminal.name,
      });
    }
  }
  return rows;
}

export function realSizeVehiclePurchases(seed = 1): unknown {
  return { status: 'ok', http_code: 200, message: '', data: vehiclePriceRows(seed, 'vehicle_buy') };
}

export function realSizeVehicleRentals(seed = 1): unknown {
  return { status: 'ok', http_code: 200, message: '', data: vehiclePriceRows(seed, 'vehicle_rent') };
}

// ---- items (components) ----

interface ItemRecord {
  id: number;
  uuid: string;
  name: string;
  company_name: string;
  section: string;
  category: string;
  size: number | string;
  game_version: string;
  id_category: number;
}

function itemsOf(seed: number): ItemRecord[] {
  const random = seeded(seed, 6);
  return Array.from({ length: realSizeCounts.items }, (_, index) => {
    const [id_category, section, category] = componentCategories[index % componentCategories.length];
    const size = between(random, 0, 6);
    return {
      id: 10_000 + index,
      id_parent: 0,
      id_category,
      id_company: between(random, 1, 60),
      id_vehicle: random() < 0.1 ? between(random, 1, realSizeCounts.vehicles) : 0,
      uuid: uuidFrom(random),
      name: `${pick(random, wordsA)} ${pick(random, ['XL', 'Prime', 'Bulwark', 'Frost', 'Glacier', 'Blizzard', 'Tempest', 'Eclipse'])}-${index}`,
      section,
      category,
      company_name: pick(random, manufacturers),
      vehicle_name: '',
      slug: `item-${index}`,
      // the API gives sizes as numbers or texts
      size: random() < 0.3 ? String(size) : size,
      color: '',
      quality: between(random, 0, 1000),
      url_store: '',
      is_exclusive_pledge: 0,
      is_exclusive_subscriber: 0,
      is_exclusive_concierge: 0,
      is_commodity: 0,
      is_harvestable: 0,
      screenshot: '',
      game_version: '4.2',
      date_added: 1702076400 + between(random, 0, 60_000_000),
      date_modified: 1740000000 + between(random, 0, 25_000_000),
    };
  });
}

// The items of one category; a few items are listed again in a second one.
export function realSizeItems(seed = 1, categoryId: number): unknown {
  const items = itemsOf(seed);
  const data: ItemRecord[] = items.filter((item) => item.id_category === categoryId);
  const index = realSizeComponentCategoryIds.indexOf(categoryId);
  if (index > 0) data.push(...items.filter((item, n) => n % 97 === 0 && item.id_category === realSizeComponentCategoryIds[index - 1]));
  return { status: 'ok', http_code: 200, message: '', data };
}

const itemShops = ['Platinum Bay', "Cousin Crow's Custom Crafts", "Dumper's Depot", 'Centermass', 'Omega Pro', 'Cubby Blast', 'Tammany and Sons'];

function itemTerminalsOf(seed: number) {
  return shopTerminals(seeded(seed, 7), 120, 2000, 'item', itemShops);
}

export function realSizeItemTerminals(seed = 1): unknown {
  return { status: 'ok', http_code: 200, message: '', data: itemTerminalsOf(seed) };
}

// About three shops per item, and rows of categories the view does not read.
export function realSizeItemPrices(seed = 1): unknown {
  const random = seeded(seed, 8);
  const terminals = itemTerminalsOf(seed);
  const data: Record<string, unknown>[] = [];
  const row = (id_item: number, id_category: number) => {
    const terminal = pick(random, terminals);
    const price = random() < 0.05 ? 0 : between(random, 100, 900_000);
    data.push({
      id: data.length + 1,
      id_item,
      id_parent: 0,
      id_category,
      id_terminal: terminal.id,
      price_buy: price,
      price_sell: 0,
      durability: 100,
      date_added: 1702076400 + between(random, 0, 60_000_000),
      date_modified: 1760000000 + between(random, 0, 5_000_000),
      item_name: '',
      item_uuid: '',
      terminal_name: terminal.name,
    });
  };
  for (const item of itemsOf(seed)) for (let n = between(random, 0, 6); n > 0; n--) row(item.id, item.id_category);
  for (let n = 0; n < 3000; n++) row(50_000 + n, pick(random, [1, 2, 3, 5, 7, 9]));
  return { status: 'ok', http_code: 200, message: '', data };
}

// ---- market ----

export function realSizeStarSystems(_seed = 1): unknown {
  const data = systems.map(([id, name, code, available, live, isDefault, faction]) => ({
    id,
    name,
    code,
    is_available: available,
    is_available_live: live,
    is_visible: 1,
    is_default: isDefault,
    faction_name: faction,
    date_added: '1702076400',
    date_modified: '1741629700',
  }));
  return { status: 'ok', http_code: 200, message: '', data };
}

function commodityTerminalsOf(seed: number) {
  const random = seeded(seed, 9);
  return Array.from({ length: realSizeCounts.commodityTerminals }, (_, index) => {
    const [systemId, systemName] = pick(random, liveSystems);
    const place = placeOf(random, systemName);
    const picked = pick(random, ['Admin', 'TDD', 'Shubin Mining Facility', 'Rayari Deltana', 'Refinery', 'Commodity Shop', 'Freight Depot']);
    // real lists hold the odd typographic character, such as a ’ in a name
    const shop = index === 7 ? 'Dumper’s Depot' : picked;
    const where = place.space_station_name ?? place.city_name ?? place.outpost_name ?? place.moon_name ?? place.planet_name;
    const name = `${shop} - ${where} ${index}`;
    return {
      id: String(3000 + index),
      id_star_system: systemId,
      id_planet: String(between(random, 0, 20)),
      id_moon: '0',
      id_space_station: '0',
      id_city: '0',
      id_outpost: '0',
      name,
      nickname: `${shop} ${where} ${index}`,
      displayname: name,
      code: `T${3000 + index}`,
      type: 'commodity',
      screenshot: '',
      is_available: 1,
      is_available_live: random() < 0.95 ? 1 : 0,
      is_visible: 1,
      is_auto_load: flag(random, 0.4),
      has_loading_dock: flag(random, 0.5),
      has_docking_port: flag(random, 0.5),
      has_freight_elevator: random() < 0.5 ? '1' : 0,
      max_container_size: pick(random, ['32', '24', '16', '8', null]),
      star_system_name: systemName,
      ...place,
      faction_name: null,
      company_name: null,
      game_version: '4.2.0',
      date_added: '1702076400',
      date_modified: '1765700000',
    };
  });
}

export function realSizeCommodityTerminals(seed = 1): unknown {
  return { status: 'ok', http_code: 200, message: '', data: commodityTerminalsOf(seed) };
}

function commodityNames(): string[] {
  const names: string[] = [];
  for (const kind of commodityKinds) for (const word of commodityWords) names.push(word + kind);
  return names.slice(0, realSizeCounts.commodities);
}

// Every terminal prices about 63 of the 200 commodities; numbers come as texts.
export function realSizeCommodityPrices(seed = 1): unknown {
  const random = seeded(seed, 10);
  const names = commodityNames();
  const terminals = commodityTerminalsOf(seed);
  const perTerminal = realSizeCounts.commodityPriceRows / terminals.length;
  const data: Record<string, unknown>[] = [];
  for (const terminal of terminals) {
    const count = Math.round(perTerminal * (0.7 + 0.6 * random()));
    const start = between(random, 0, names.length - 1);
    for (let n = 0; n < count && data.length < realSizeCounts.commodityPriceRows; n++) {
      const commodity = (start + n * 3) % names.length;
      const name = names[commodity];
      const buying = random() < 0.5;
      const price = (between(random, 100, 900_000) / 100).toFixed(2).replace(/\.?0+$/, '');
      const scu = String(between(random, 0, 50_000));
      data.push({
        id: String(data.length + 1),
        id_commodity: String(commodity + 1),
        id_star_system: terminal.id_star_system,
        id_terminal: terminal.id,
        price_buy: buying ? price : '0',
        price_buy_avg: buying ? price : '0',
        price_sell: buying ? '0' : random() < 0.03 ? '0' : price,
        price_sell_avg: buying ? '0' : price,
        scu_buy: buying ? scu : '0',
        scu_buy_avg: buying ? scu : '0',
        scu_sell_stock: buying ? '0' : scu,
        scu_sell: buying ? '0' : scu,
        status_buy: String(between(random, 0, 7)),
        status_sell: String(between(random, 0, 7)),
        container_sizes: pick(random, ['1,2,4,8,16,32', '1,2,4,8,16,24', '1,2,4,8', '1,2,4,8,16,32,64', '']),
        date_added: '1702076400',
        date_modified: String(1765000000 + between(random, 0, 900_000)),
        commodity_name: name,
        commodity_code: name.slice(0, 4).toUpperCase(),
        commodity_slug: slugOf(name),
        terminal_name: terminal.name,
        terminal_code: terminal.code,
        terminal_slug: slugOf(terminal.name),
        game_version: '4.2.0',
      });
    }
  }
  return { status: 'ok', http_code: 200, message: '', data };
}

// ---- blueprints ----

const blueprintKinds = ['Weapon', 'Armor', 'Medical', 'Ship Component', 'Tool', 'Food', 'Ammunition', 'Utility'];
const ingredientNames = [...commodityWords, 'Rifle Frame', 'Barrel Assembly', 'Polymer Sheet', 'Circuit Board', 'Alloy Plate'];

function blueprintsOf(seed: number, version: string) {
  const random = seeded(seed, 11);
  return Array.from({ length: realSizeCounts.blueprints }, (_, index) => {
    const kind = pick(random, blueprintKinds);
    const output = `${pick(random, wordsA)} ${kind} ${pick(random, ['Mk I', 'Mk II', 'Prototype', 'Standard', 'Heavy'])} ${index}`;
    const ingredient = () => {
      const name = pick(random, ingredientNames);
      return random() < 0.6 ? { name, quantity_scu: between(random, 1, 400) / 1000 } : { name, quantity: between(random, 1, 6) };
    };
    return {
      uuid: uuidFrom(random),
      key: `bp_${slugOf(output).replaceAll('-', '_')}`,
      output_name: output,
      output: { type_label: kind, grade: pick(random, ['A', 'B', 'C', 'D', null]) },
      game_version: version,
      ingredients: Array.from({ length: between(random, 1, 6) }, ingredient),
      dismantle_returns: Array.from({ length: between(random, 0, 3) }, ingredient),
      craft_time_seconds: between(random, 10, 900),
      is_available_by_default: random() < 0.3,
      unlocking_missions_count: between(random, 0, 4),
    };
  });
}

// Page `page` (from 1) of the blueprint list, 200 a page.
export function realSizeBlueprintPage(seed = 1, page = 1, version = realSizeGameVersion): unknown {
  const size = realSizeCounts.blueprintPageSize;
  const lastPage = Math.ceil(realSizeCounts.blueprints / size);
  return {
    data: blueprintsOf(seed, version).slice((page - 1) * size, page * size),
    meta: { current_page: page, last_page: lastPage, per_page: size },
  };
}

export function realSizeGameVersions(): unknown {
  return { data: [{ code: realSizeGameVersion }, { code: '4.3.0-PTU.1000001' }], meta: { last_page: 1 } };
}

// ---- player market ----

// The marketplace list, `photos` as comma-separated text with empty entries
// and a trailing comma, as the real service sends it.
export function realSizeListings(seed = 1): unknown {
  const random = seeded(seed, 12);
  const data = Array.from({ length: realSizeCounts.listings }, (_, index) => {
    const [systemId, systemName] = pick(random, liveSystems);
    const title = `${pick(random, wordsA)} ${pick(random, ['Helmet', 'Core', 'Arms', 'Legs', 'Rifle', 'Pistol', 'Paint', 'Undersuit'])} ${index}`;
    const photos = Array.from({ length: between(random, 0, 3) }, (_, n) => `https://cdn.example.com/marketplace/${index}/${n}.jpg`);
    return {
      id: 100_000 + index,
      id_item: 5000 + between(random, 0, 2000),
      id_category: between(random, 1, 10),
      id_star_system: systemId,
      type: 'item',
      operation: random() < 0.7 ? 'sell' : 'buy',
      title,
      description: random() < 0.5 ? '' : `<p>${title} in good condition.</p><p>Trade at ${systemName}<br />any evening</p>`,
      price: between(random, 1, 5000) * 100,
      currency: 'aUEC',
      unit: random() < 0.2 ? 'each' : '',
      in_stock: between(random, 1, 20),
      availability: 'in_game',
      source: 'player_listing',
      user_username: `Trader_${between(random, 1, 150)}`,
      user_name: `Trader ${between(random, 1, 150)}`,
      location: pick(random, livePlaces[systemName].stations.concat(livePlaces[systemName].cities)),
      is_sold_out: flag(random, 0.05),
      date_added: 1765000000 + between(random, 0, 900_000),
      date_expiration: random() < 0.5 ? 0 : 1893456000,
      slug: slugOf(title),
      photos: photos.length ? photos.join(',,') + ',' : '',
    };
  });
  return { status: 'ok', http_code: 200, message: '', data };
}

// ---- by address ----

// The answer for a browser-preview path ("/api/uex/vehicles/",
// "/api/sc-wiki/blueprints?page%5Bnumber%5D=2…"), or undefined for one the
// set does not hold.
export function realSizeAnswer(previewPath: string, seed = 1): unknown {
  const url = new URL(previewPath, 'http://page.invalid');
  const path = url.pathname.replace(/\/+$/, '');
  const query = url.searchParams;
  switch (path) {
    case '/api/uex/vehicles':
      return realSizeVehicles(seed);
    case '/api/uex/vehicles_purchases_prices_all':
      return realSizeVehiclePurchases(seed);
    case '/api/uex/vehicles_rentals_prices_all':
      return realSizeVehicleRentals(seed);
    case '/api/uex/items':
      return realSizeItems(seed, Number(query.get('id_category')));
    case '/api/uex/items_prices_all':
      return realSizeItemPrices(seed);
    case '/api/uex/star_systems':
      return realSizeStarSystems(seed);
    case '/api/uex/commodities_prices_all':
      return realSizeCommodityPrices(seed);
    case '/api/uex/marketplace_listings':
      return realSizeListings(seed);
    case '/api/uex/terminals': {
      const type = query.get('type');
      if (type === 'vehicle_buy' || type === 'vehicle_rent') return realSizeVehicleTerminals(seed, type);
      if (type === 'item') return realSizeItemTerminals(seed);
      if (type === 'commodity') return realSizeCommodityTerminals(seed);
      return undefined;
    }
    case '/api/sc-wiki/game-versions':
      return realSizeGameVersions();
    case '/api/sc-wiki/blueprints':
      return realSizeBlueprintPage(seed, Number(query.get('page[number]') ?? 1), query.get('version') ?? realSizeGameVersion);
    default:
      return undefined;
  }
}
