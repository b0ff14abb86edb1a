// The Market view's own wording of prices, quantities and report times.

// Formatters are made once: the table formats every visible row on each render.
let priceFormat: Intl.NumberFormat | undefined;
let countFormat: Intl.NumberFormat | undefined;
let dateTimeFormat: Intl.DateTimeFormat | undefined;

function counts(): Intl.NumberFormat {
  return (countFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 }));
}

export function formatCount(value: number): string {
  return counts().format(Math.floor(value));
}

// The locale's grouping and decimal signs, as the counts write them.
let numberSigns: { group: string; decimal: string } | undefined;
function signs() {
  if (!numberSigns) {
    const parts = new Intl.NumberFormat(undefined, { useGrouping: true }).formatToParts(12345.5);
    numberSigns = {
      group: parts.find((part) => part.type === 'group')?.value ?? ',',
      decimal: parts.find((part) => part.type === 'decimal')?.value ?? '.',
    };
  }
  return numberSigns;
}

// A number typed into a field that shows it grouped as the counts are
// ("250,000"): the grouping and blanks are dropped, the decimal sign read as
// the locale writes it, the rest read as a number. NaN when nothing is typed.
export function readTypedNumber(text: string): number {
  const { group, decimal } = signs();
  const bare = text.replaceAll(group, '').replace(/\s+/g, '').replaceAll(decimal, '.');
  return bare ? Number(bare) : Number.NaN;
}

// How an amount typed into such a field is kept: the number in the form the
// planner reads ("250,000" → "250000"), so it reads alike in any locale; text
// that is no number as typed.
export function storedAmount(typed: string): string {
  const value = readTypedNumber(typed);
  return Number.isFinite(value) ? String(value) : typed;
}

let amountFormat: Intl.NumberFormat | undefined;
// What the field shows of a kept amount: the number grouped as the counts are
// ("250000" → "250,000"); any other text as kept.
export function shownAmount(stored: string): string {
  const value = Number(stored);
  if (!stored.trim() || !Number.isFinite(value)) return stored;
  amountFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 20 });
  return amountFormat.format(value);
}

export function formatPrice(value: number): string {
  return value > 0 ? formatUnitPrice(value) : 'Not available';
}

// "1,234.568 aUEC": at most 3 fraction digits.
export function formatUnitPrice(value: number): string {
  priceFormat ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 3 });
  return `${priceFormat.format(value)} aUEC`;
}

export function formatQuantity(value: number): string {
  return value > 0 ? formatCount(value) : 'None';
}

export function formatReportTime(text: string): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return 'Unknown date';
  dateTimeFormat ??= new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
  return dateTimeFormat.format(time);
}

// "Just now", "5m ago", "3h ago", "2d ago"; each unit rounded down. The Trade
// Routes view words the first "just now".
export function formatReportAge(text: string, now: number = Date.now(), justNow = 'Just now'): string {
  const time = Date.parse(text);
  const minutes = Math.floor((now - time) / 60_000);
  if (Number.isNaN(time) || !(minutes >= 1)) return justNow;
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}
