import { describe, expect, it } from 'vitest';
import { formatCompactNumber, formatDateTime, formatRelativeTime, statusLevelLabel } from './format';

const now = Date.parse('2026-03-10T12:00:00Z');
const secondsAgo = (seconds: number) => new Date(now - seconds * 1000).toISOString();

describe('formatRelativeTime', () => {
  it.each<[string, number, string]>([
    ['30 seconds', 30, 'just now'],
    ['59.4 seconds round down', 59.4, 'just now'],
    ['59.5 seconds round up to a minute', 59.5, '1 min ago'],
    ['89 seconds', 89, '1 min ago'],
    ['90 seconds', 90, '2 min ago'],
    ['3,569 seconds', 3569, '59 min ago'],
    ['3,599 seconds (the minutes round to 60)', 3599, '1 hr ago'],
    ['23 hours 29 minutes', 23 * 3600 + 29 * 60, '23 hr ago'],
    ['23 hours 30 minutes', 23 * 3600 + 30 * 60, '1 day ago'],
    ['24 hours', 24 * 3600, '1 day ago'],
    ['35 hours', 35 * 3600, '1 day ago'],
    ['36 hours', 36 * 3600, '2 days ago'],
    ['a time in the future', -3600, 'just now'],
  ])('%s ago gives %j', (_case, seconds, expected) => {
    expect(formatRelativeTime(secondsAgo(seconds), now)).toBe(expected);
  });

  it('reads offsets other than UTC', () => {
    expect(formatRelativeTime('2026-03-10T13:55:00+02:00', now)).toBe('5 min ago');
  });

  it.each(['yesterday', '', '2026-13-45T99:00:00Z'])('shows the unparseable %j as written', (text) => {
    expect(formatRelativeTime(text, now)).toBe(text);
  });
});

describe('formatDateTime', () => {
  it('gives the date and time in the locale', () => {
    const text = formatDateTime('2026-03-10T12:00:00Z');
    expect(text).toMatch(/2026/);
    expect(text).not.toBe('2026-03-10T12:00:00Z');
  });

  it('shows an unparseable time as written and never throws', () => {
    expect(formatDateTime('soon')).toBe('soon');
    expect(formatDateTime(undefined as unknown as string)).toBe('');
  });
});

describe('formatCompactNumber', () => {
  it('uses compact notation with at most one fraction digit', () => {
    expect(formatCompactNumber(12_345)).not.toMatch(/\d[.,]\d\d/);
    expect(() => formatCompactNumber(Number.NaN)).not.toThrow();
  });
});

describe('statusLevelLabel', () => {
  it.each([
    ['operational', 'Operational'],
    ['degraded', 'Degraded'],
    ['outage', 'Outage'],
    ['maintenance', 'Maintenance'],
    ['unknown', 'Status Unknown'],
    ['partial', undefined],
    ['toString', undefined],
  ])('%s gives %j', (level, label) => {
    expect(statusLevelLabel(level)).toBe(label);
  });
});
