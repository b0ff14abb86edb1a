// The Live Sessions formats, in the user's locale. None of them throws: a
// missing number counts as 0 and a time that does not parse shows as written.
import { formatCompactNumber } from '../frame/format';
import type { GameSession } from './gameplayRecords';

function numberFormat(options: Intl.NumberFormatOptions) {
  const format = new Intl.NumberFormat(undefined, options);
  return (value: number | null | undefined) => format.format(typeof value === 'number' && Number.isFinite(value) ? value : 0);
}

export const formatCount = numberFormat({ maximumFractionDigits: 2 });
export const formatMoney = numberFormat({ maximumFractionDigits: 0 });

export function formatCompact(value: number | null | undefined): string {
  return formatCompactNumber(typeof value === 'number' && Number.isFinite(value) ? value : 0);
}

// Milliseconds of an RFC 3339 text, NaN when it does not parse. Fractions
// beyond milliseconds are cut first: not every engine reads nine digits.
export function parseTime(text: string | null | undefined): number {
  if (typeof text !== 'string' || !text.trim()) return Number.NaN;
  return Date.parse(text.replace(/(\.\d{3})\d+/, '$1'));
}

function timeFormat(options: Intl.DateTimeFormatOptions) {
  const format = new Intl.DateTimeFormat(undefined, options);
  return (text: string | null | undefined) => {
    const time = parseTime(text);
    return Number.isNaN(time) ? (typeof text === 'string' ? text : '') : format.format(time);
  };
}

export const formatShortDate = timeFormat({ month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
export const formatClockTime = timeFormat({ hour: 'numeric', minute: '2-digit', second: '2-digit' });

// "7m", "2h 5m"; at least one minute. null when either time does not parse.
export function formatDuration(start: string | null | undefined, end: string | null | undefined): string | null {
  const ms = parseTime(end) - parseTime(start);
  if (Number.isNaN(ms)) return null;
  const minutes = Math.max(1, Math.round(ms / 60_000));
  return minutes >= 60 ? `${Math.floor(minutes / 60)}h ${minutes % 60}m` : `${minutes}m`;
}

// "SCShop_MedicalPen_Small" → "Medical Pen Small".
export function cleanLabel(text: string | null | undefined): string {
  if (typeof text !== 'string') return '';
  return text
    .replace(/^SCShop_/, '')
    .replace(/_/g, ' ')
    .replace(/([a-z])(?=[A-Z])/g, '$1 ');
}

export function sessionLabel(session: GameSession): string {
  return `${session.channel} · ${formatShortDate(session.startedAt)}`;
}
