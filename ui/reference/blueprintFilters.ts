// What the Blueprints view shows of a record, and which records match its
// filters. Every value from the wiki is read as text or number here, so an
// unexpected member can neither throw nor reach the page as an object.
import { isRecord, isSet, readNumber, readText } from '../frame/outsideData';
import type { Blueprint } from './blueprintsClient';
import { compareNames } from './shipsClient';

export type Acquisition = 'Available by default' | 'Mission-linked' | 'Acquisition unknown';
export const acquisitionLabels: readonly Acquisition[] = ['Available by default', 'Mission-linked', 'Acquisition unknown'];

export interface BlueprintFilters {
  query: string;
  category: string;
  collection: string;
  availability: string;
  sort: string;
}

// A text as sent, a finite number in digits, anything else "".
export function shownText(value: unknown): string {
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  return readText(value);
}

// The records of a list member; anything that is not a list gives none.
export function recordsOf(value: unknown): Record<string, unknown>[] {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

let countFormat: Intl.NumberFormat | undefined;
let minutesFormat: Intl.NumberFormat | undefined;
let scuFormat: Intl.NumberFormat | undefined;

// A count with the user's locale grouping.
export function countText(value: number): string {
  countFormat ??= new Intl.NumberFormat();
  return countFormat.format(value);
}

export function categoryOf(b: Blueprint): string {
  return (isRecord(b.output) && readText(b.output.type_label)) || 'Uncategorized';
}

export function acquisitionLabel(b: Blueprint): Acquisition {
  if (isSet(b.is_available_by_default)) return 'Available by default';
  if (readNumber(b.unlocking_missions_count) > 0) return 'Mission-linked';
  return 'Acquisition unknown';
}

// Seconds as minutes: 90 reads "1.5 min".
export function craftTimeText(seconds: unknown): string {
  if (!finite(seconds)) return 'Craft time unknown';
  minutesFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 2 });
  return `${minutesFormat.format(seconds / 60)} min`;
}

// A material's or requirement's amount: SCU first, else a number of items.
export function quantityText(node: Record<string, unknown>): string {
  if (finite(node.quantity_scu)) {
    scuFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 6 });
    return `${scuFormat.format(node.quantity_scu)} SCU`;
  }
  if (finite(node.quantity)) return `${countText(node.quantity)} item(s)`;
  return 'Quantity unknown';
}

// A reputation standing: its name and where its rank begins.
export function standingText(standing: unknown): string {
  if (!isRecord(standing)) return 'Not supplied';
  const name = readText(standing.name, 'Unnamed standing');
  return finite(standing.min_reputation)
    ? `${name} (rank begins at ${countText(standing.min_reputation)} reputation)`
    : name;
}

// The line under a row's title: category, craft time, acquisition and grade.
export function blueprintLine(b: Blueprint): string {
  const grade = isRecord(b.output) && isSet(b.output.grade) ? shownText(b.output.grade) : '';
  const line = `${categoryOf(b)} | ${craftTimeText(b.craft_time_seconds)} | ${acquisitionLabel(b)}`;
  return grade ? `${line} | Grade ${grade}` : line;
}

// The distinct categories of a list in plain character-code order.
export function categoryOptions(blueprints: readonly Blueprint[]): string[] {
  return [...new Set(blueprints.map(categoryOf))].sort();
}

function searchText(b: Blueprint): string {
  return [b.output_name, ...recordsOf(b.ingredients).map((ingredient) => shownText(ingredient.name))].join(' ').toLowerCase();
}

function compareTimes(a: Blueprint, b: Blueprint): number {
  const timeA = finite(a.craft_time_seconds) ? a.craft_time_seconds : Number.POSITIVE_INFINITY;
  const timeB = finite(b.craft_time_seconds) ? b.craft_time_seconds : Number.POSITIVE_INFINITY;
  if (timeA !== timeB) return timeA < timeB ? -1 : 1;
  return compareNames(a.output_name, b.output_name);
}

export function matchingBlueprints(
  blueprints: readonly Blueprint[],
  filters: BlueprintFilters,
  owned: ReadonlySet<string>,
  wanted: ReadonlySet<string>,
): Blueprint[] {
  const query = filters.query.trim().toLowerCase();
  const matching = blueprints.filter(
    (b) =>
      (filters.category === 'all' || categoryOf(b) === filters.category) &&
      (filters.collection !== 'owned' || owned.has(b.uuid)) &&
      (filters.collection !== 'wanted' || wanted.has(b.uuid)) &&
      (filters.availability === 'all' || acquisitionLabel(b) === filters.availability) &&
      (query === '' || searchText(b).includes(query)),
  );
  return matching.sort(filters.sort === 'time' ? compareTimes : (a, b) => compareNames(a.output_name, b.output_name));
}
