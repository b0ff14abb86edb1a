// The Trade Routes view's wording of money, boxes, times and distances.
import type { MarketTerminal } from './tradeMarketClient';
import type { BoxCount } from './tradeRouteRules';

let amountFormat: Intl.NumberFormat | undefined;
let distanceFormat: Intl.NumberFormat | undefined;

// "12,500 aUEC", rounded to the whole aUEC.
export function formatAuec(value: number): string {
  amountFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 });
  return `${amountFormat.format(Math.round(value))} aUEC`;
}

// "1, 2, 4 SCU"
export function formatSizes(sizes: readonly number[]): string {
  return `${sizes.join(', ')} SCU`;
}

// "2×4 SCU, 1×2 SCU"
export function formatManifest(manifest: readonly BoxCount[]): string {
  return manifest.map(({ size, count }) => `${count}\u00d7${size} SCU`).join(', ');
}

// 125 → "2m 5s", 120 → "2m", 45 → "45s".
export function formatDuration(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const rest = seconds - minutes * 60;
  if (minutes === 0) return `${rest}s`;
  return rest === 0 ? `${minutes}m` : `${minutes}m ${rest}s`;
}

export function formatDistance(gm: number): string {
  distanceFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 1 });
  return `${distanceFormat.format(gm)} Gm`;
}

// How cargo gets on and off at a terminal.
export function terminalAccessLabel(terminal: MarketTerminal): string {
  if (terminal.hasDockingPort && terminal.hasLoadingDock) return `${terminal.name}: external dock`;
  if (terminal.hasFreightElevator) return `${terminal.name}: freight elevator`;
  return `${terminal.name}: standard cargo access`;
}
