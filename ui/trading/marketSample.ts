// A made-up trade market shaped like the trade-data API's three lists, the same
// for the same seed: for benchmarks of the market and route code at sizes the
// real service reaches. Never shown to users.
import { readNumber, type OutsideRecord } from '../frame/outsideData';
import { seededRandom } from '../test/seededRandom';

export interface MarketSampleSize {
  seed?: number;
  systems?: number;
  terminals?: number;
  commodities?: number;
  prices?: number;
  // Prices near each commodity's own level (most sales above most purchases),
  // fewer buying rows than selling ones, a tenth out of stock, and box sizes up
  // to the terminal's largest, as the real market has them. Otherwise every
  // value is drawn on its own.
  realistic?: boolean;
}

export interface MarketSample {
  systems: OutsideRecord[];
  terminals: OutsideRecord[];
  prices: OutsideRecord[];
}

const places = ['Station', 'Outpost', 'City', 'Depot', 'Refinery'];
const sizes = [1, 2, 4, 8, 16, 24, 32];

export function marketSample({
  seed = 1,
  systems = 4,
  terminals = 400,
  commodities = 120,
  prices = 20_000,
  realistic = false,
}: MarketSampleSize = {}): MarketSample {
  const random = seededRandom(seed);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const flag = (chance: number) => (random() < chance ? 1 : 0);
  // numbers come as text about half the time, as the service sends some of them
  const maybeText = (value: number) => (random() < 0.5 ? String(value) : value);

  const systemRecords = Array.from({ length: systems }, (_, i) => ({
    id: i + 1,
    name: `System ${String.fromCharCode(65 + (i % 26))}${i >= 26 ? i : ''}`,
    is_available_live: 1,
    is_visible: i === systems - 1 && systems > 1 ? 0 : 1,
  }));
  const terminalRecords = Array.from({ length: terminals }, (_, i) => {
    const system = systemRecords[i % systems];
    const planet = `${system.name} ${1 + Math.floor(random() * 6)}`;
    const onMoon = random() < 0.4;
    const kind = pick(places);
    return {
      id: 1000 + i,
      nickname: `${kind} ${i}`,
      displayname: `${kind} ${i}`,
      name: `${kind} ${i} Admin`,
      space_station_name: kind === 'Station' ? `${kind} ${i}` : null,
      city_name: kind === 'City' ? `${kind} ${i}` : null,
      outpost_name: kind === 'Outpost' || kind === 'Depot' || kind === 'Refinery' ? `${kind} ${i}` : null,
      moon_name: onMoon ? `${planet}a` : null,
      planet_name: planet,
      id_star_system: maybeText(system.id),
      star_system_name: system.name,
      is_available_live: 1,
      is_visible: flag(0.97),
      is_auto_load: flag(0.3),
      has_docking_port: flag(0.6),
      has_loading_dock: flag(0.5),
      has_freight_elevator: flag(0.5),
      max_container_size: maybeText(pick(sizes)),
    };
  });
  const start = Date.parse('2026-01-01T00:00:00Z') / 1000;
  const priceRecords = Array.from({ length: prices }, () => {
    const commodity = 1 + Math.floor(random() * commodities);
    const buys = random() < 0.5;
    const sells = !buys || random() < 0.3;
    const box = sizes.slice(0, 1 + Math.floor(random() * sizes.length));
    return {
      id_commodity: commodity,
      commodity_name: `Commodity ${commodity}`,
      id_terminal: maybeText(1000 + Math.floor(random() * terminals)),
      price_buy: buys ? maybeText(Math.round(random() * 1_000_000) / 100) : 0,
      price_sell: sells ? maybeText(Math.round(random() * 1_200_000) / 100) : 0,
      scu_buy: buys ? maybeText(Math.floor(random() * 50_000)) : 0,
      scu_sell_stock: sells ? maybeText(Math.floor(random() * 50_000)) : 0,
      container_sizes: random() < 0.1 ? null : box.join(','),
      date_modified: maybeText(Math.floor(start + random() * 30 * 86_400)),
    };
  });
  return {
    systems: systemRecords,
    terminals: terminalRecords,
    prices: realistic ? realisticPrices(seed, commodities, terminalRecords, priceRecords) : priceRecords,
  };
}

// The same reports with their market values drawn again from a stream of
// their own, so the plain sample of a seed stays as it was.
function realisticPrices(
  seed: number,
  commodities: number,
  terminals: readonly OutsideRecord[],
  records: readonly OutsideRecord[],
): OutsideRecord[] {
  const random = seededRandom(seed ^ 0x5bd1e995);
  const cents = (value: number) => Math.round(value * 100) / 100;
  // aUEC per SCU, from about 2 to 10,000
  const levels = Array.from({ length: commodities + 1 }, () => 10 ** (0.3 + random() * 3.7));
  const stock = () => (random() < 0.1 ? 0 : Math.floor(random() ** 2 * 20_000));
  const largestBox = new Map(terminals.map((terminal) => [readNumber(terminal.id), readNumber(terminal.max_container_size)]));
  return records.map((record) => {
    const level = levels[readNumber(record.id_commodity)] ?? 100;
    const buys = random() < 0.35;
    const sells = !buys || random() < 0.15;
    const largest = largestBox.get(readNumber(record.id_terminal)) ?? 32;
    return {
      ...record,
      price_buy: buys ? cents(level * (0.82 + 0.12 * random())) : 0,
      price_sell: sells ? cents(level * (0.9 + 0.25 * random())) : 0,
      scu_buy: buys ? stock() : 0,
      scu_sell_stock: sells ? stock() : 0,
      container_sizes: random() < 0.05 ? null : sizes.filter((size) => size <= largest).join(','),
    };
  });
}
