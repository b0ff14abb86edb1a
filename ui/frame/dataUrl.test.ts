import { describe, expect, it } from 'vitest';
import { dataUrl } from './dataUrl';

describe('dataUrl', () => {
  it.each([0, 1, 2, 3, 0x2000, 0x2000 * 2 + 1])('encodes %i bytes as standard Base64, across its slices', (length) => {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 131 + 7) & 0xff);
    expect(dataUrl('image/png', bytes)).toBe(`data:image/png;base64,${Buffer.from(bytes).toString('base64')}`);
  });
});
