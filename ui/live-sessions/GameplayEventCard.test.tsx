import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { GameEvent } from './gameplayRecords';
import { detailRows, GameplayEventCard } from './GameplayEventCard';
import { categoryModifier } from './eventCategories';
import { cleanLabel, formatClockTime, formatDuration, formatMoney, formatShortDate } from './gameplayFormat';
import snapshot from './fixtures/desktop-snapshot.json';

const events = snapshot.events as GameEvent[];
const twenty = Object.fromEntries(Array.from({ length: 20 }, (_, i) => [`field_${i + 1}`, `v${i + 1}`]));
const none: [string, string][] = [];

describe('event card details', () => {
  it.each<[string, unknown, [string, string][]]>([
    ['an object keeps its order and shows values as text', { shopName: 'SCShop_Area18', price: 5, ok: true, nested: { a: 1 } }, [
      ['shop Name', 'SCShop_Area18'],
      ['price', '5'],
      ['ok', 'true'],
      ['nested', '{"a":1}'],
    ]],
    ['null, empty and redacted values are left out', { a: null, b: '', c: '[redacted]', d: 0, e: 'kept' }, [['d', '0'], ['e', 'kept']]],
    ['at most 16, counted after the skipped ones', { skipped: '[redacted]', ...twenty }, Object.entries(twenty).slice(0, 16).map(([k, v]) => [cleanLabel(k), v])],
    ['an array counts as no details', [1, 2], none],
    ['a text counts as no details', 'not json', none],
    ['null counts as no details', null, none],
  ])('%s', (_, details, rows) => {
    expect(detailRows(details)).toEqual(rows);
  });

  it('collapsed at first; expanded it shows the fields and the sanitized line', () => {
    render(<GameplayEventCard event={events[0]} />);
    const toggle = screen.getByRole('button', { expanded: false });
    expect(screen.queryByText('Sanitized source line')).toBeNull();
    expect(toggle.textContent).toContain(`${formatMoney(115330.5)} aUEC`);
    expect(toggle.textContent).toContain('Medical Pen');
    expect(toggle.textContent).toContain('Center Mass Area18');
    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    const labels = [...document.querySelectorAll('.gameplay-event__fields dt')].map((dt) => dt.textContent);
    expect(labels).toEqual(['client price', 'item Name', 'quantity', 'shop Name']);
    expect(screen.getByText('Sanitized source line')).toBeTruthy();
    expect(screen.getByText(events[0].rawSanitized)).toBeTruthy();
  });

  it('shows an unparseable time as written and non-object details as none', () => {
    const { container } = render(<GameplayEventCard event={events[1]} />);
    expect(container.querySelector('time')?.textContent).toBe('2026-09-01 08:10:00 local');
    expect(container.firstElementChild?.className).toBe('gameplay-event gameplay-event--connection');
    fireEvent.click(screen.getByRole('button'));
    expect(screen.getByText('No additional structured fields were available for this event.')).toBeTruthy();
  });
});

describe('Live Sessions formats', () => {
  it.each([
    ['SCShop_MedicalPen_Small', 'Medical Pen Small'],
    ['shop_SCShop_x', 'shop SCShop x'],
    ['CSCItemQuantumDrive', 'CSCItem Quantum Drive'],
    ['already plain', 'already plain'],
    ['', ''],
  ])('cleaned label of %j is %j', (text, cleaned) => {
    expect(cleanLabel(text)).toBe(cleaned);
  });

  it.each<[string, string | null, string | null]>([
    ['2026-09-01T07:00:00+00:00', '2026-09-01T07:00:10+00:00', '1m'],
    ['2026-09-01T07:00:00+00:00', '2026-09-01T07:59:29+00:00', '59m'],
    ['2026-09-01T07:00:00+00:00', '2026-09-01T07:59:30+00:00', '1h 0m'],
    ['2026-09-01T07:00:00+00:00', '2026-09-01T09:05:59.5+00:00', '2h 6m'],
    ['2026-09-01T07:00:00.123456789+00:00', '2026-09-01T10:00:00.000000001+00:00', '3h 0m'],
    ['2026-09-01T07:00:00+00:00', '2026-09-01T06:00:00+00:00', '1m'],
    ['not a time', '2026-09-01T06:00:00+00:00', null],
    ['2026-09-01T07:00:00+00:00', null, null],
  ])('duration from %s to %s is %s', (start, end, text) => {
    expect(formatDuration(start, end)).toBe(text);
  });

  it('never throws on a time it cannot read', () => {
    expect(formatShortDate('not a time')).toBe('not a time');
    expect(formatClockTime('')).toBe('');
    expect(formatShortDate(null)).toBe('');
  });

  it.each([
    ['Missions', 'gameplay-event--missions'],
    ['Future Stuff/2', 'gameplay-event--future-stuff-2'],
  ])('the card modifier of %s is %s', (category, modifier) => {
    expect(categoryModifier(category)).toBe(modifier);
  });
});
