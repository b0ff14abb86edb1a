import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { OrganizationLogo } from './OrganizationLogo';

const logo = 'https://robertsspaceindustries.com/media/abc/heap_infobox/TST-Logo.png';
// what the frame shows: the picture's address, or the icon's size
const shown = (frame: Element) => frame.querySelector('img')?.getAttribute('src') ?? frame.querySelector('svg')?.getAttribute('width');

describe('OrganizationLogo', () => {
  it.each<[string, string | null, boolean, string]>([
    ['an https logo', logo, false, logo],
    ['no logo', null, false, '23'],
    ['a logo that is not http(s)', 'javascript:alert(1)', false, '23'],
    ['no logo, large', null, true, '38'],
  ])('%s shows %s', (_case, url, large, expected) => {
    const { container } = render(<OrganizationLogo url={url} large={large} />);
    expect(shown(container.firstElementChild!)).toBe(expected);
  });

  it('falls back to the icon when the picture fails, and tries the next address afresh', () => {
    const { container, rerender } = render(<OrganizationLogo url={logo} />);
    fireEvent.error(container.querySelector('img')!);
    expect(shown(container.firstElementChild!)).toBe('23');
    rerender(<OrganizationLogo url={`${logo}?v=2`} />);
    expect(shown(container.firstElementChild!)).toBe(`${logo}?v=2`);
  });
});
