// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import fonts from '../../config/fonts.json' with { type: 'json' };

// The desktop window narrows config/fonts.json's list for the page; the style
// sheet's own list is what every other browser uses. They must not drift.
describe('the page text fonts', () => {
  it('are the same list in the style sheet and in the configuration', () => {
    const css = readFileSync(fileURLToPath(new URL('./frame.css', import.meta.url)), 'utf8');
    const fallback = /font-family:\s*var\(--page-fonts,([^)]*)\)/.exec(css)?.[1] ?? '';
    const families = fallback.split(',').map((name) => name.trim().replace(/^'(.*)'$/, '$1'));
    expect(families).toEqual(fonts.text);
  });
});
