// Presentation helpers shared by every view. None of them throws: a time that
// does not parse is shown as written.

function parseTime(text: string): number {
  return typeof text === 'string' && text.trim() ? Date.parse(text) : Number.NaN;
}

function asWritten(text: unknown): string {
  return typeof text === 'string' ? text : '';
}

// A formatter is made once: making one costs far more than formatting (lists
// of thousands of rows format on every render).
let dateTimeFormat: Intl.DateTimeFormat | undefined;
let compactNumberFormat: Intl.NumberFormat | undefined;

// Date and time of an RFC 3339 text in the user's locale.
export function formatDateTime(text: string): string {
  const time = parseTime(text);
  if (Number.isNaN(time)) return asWritten(text);
  try {
    dateTimeFormat ??= new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
    return dateTimeFormat.format(time);
  } catch {
    return asWritten(text);
  }
}

// Age of an RFC 3339 text: "just now", "5 min ago", "3 hr ago", "1 day ago".
// Each step rounds the rounded value of the step before, halves upward.
export function formatRelativeTime(text: string, now: number = Date.now()): string {
  const time = parseTime(text);
  if (Number.isNaN(time)) return asWritten(text);
  const seconds = Math.max(1, Math.round((now - time) / 1000));
  if (seconds < 60) return 'just now';
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours} hr ago`;
  const days = Math.round(hours / 24);
  return `${days} day${days === 1 ? '' : 's'} ago`;
}

// Compact notation in the user's locale, at most one fraction digit ("12.3K").
export function formatCompactNumber(value: number): string {
  try {
    compactNumberFormat ??= new Intl.NumberFormat(undefined, { notation: 'compact', maximumFractionDigits: 1 });
    return compactNumberFormat.format(value);
  } catch {
    return String(value);
  }
}

export type StatusLevel = 'operational' | 'degraded' | 'outage' | 'maintenance' | 'unknown';

const statusLevelLabels: Readonly<Record<StatusLevel, string>> = {
  operational: 'Operational',
  degraded: 'Degraded',
  outage: 'Outage',
  maintenance: 'Maintenance',
  unknown: 'Status Unknown',
};

// The label of a service-status level; undefined for any other level, so
// callers fall back to their own text.
export function statusLevelLabel(level: string): string | undefined {
  return Object.hasOwn(statusLevelLabels, level) ? statusLevelLabels[level as StatusLevel] : undefined;
}

// The level's own modifier, "unknown" for anything unexpected (so the colour
// class is always one the style sheet has).
export function statusLevelClass(level: string): StatusLevel {
  return Object.hasOwn(statusLevelLabels, level) ? (level as StatusLevel) : 'unknown';
}
