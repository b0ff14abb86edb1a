import { describe, expect, it } from 'vitest';
import { errorText, failureText } from './failures';

const fixed = 'Could not refresh ship data.';

describe('failure texts', () => {
  it.each<[string, unknown, string, string]>([
    ['an Error', new Error('Ship data source returned 503.'), 'Ship data source returned 503.', 'Ship data source returned 503.'],
    ['an Error without a message', new Error(''), fixed, fixed],
    ['an abort', new DOMException('The operation was aborted.', 'AbortError'), 'The operation was aborted.', 'The operation was aborted.'],
    ['a plain text', 'Not allowed to fetch https://elsewhere.example/', 'Not allowed to fetch https://elsewhere.example/', fixed],
    ['an empty text', '', fixed, fixed],
    ['an object with a text message', { message: 'refused by the shell' }, 'refused by the shell', 'refused by the shell'],
    ['an object with another message', { message: 503 }, fixed, fixed],
    ['an object without one', { status: 503 }, fixed, fixed],
    ['null', null, fixed, fixed],
    ['a number', 42, fixed, fixed],
  ])('%s', (_name, failure, shown, shownByErrorText) => {
    expect(failureText(failure, fixed)).toBe(shown);
    expect(errorText(failure, fixed)).toBe(shownByErrorText);
  });
});
