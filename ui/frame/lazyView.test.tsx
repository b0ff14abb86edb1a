import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { LazyView, viewChunk, viewLoadFailure } from './lazyView';

function Greeting({ name }: { name: string }) {
  return <h2>Hello {name}</h2>;
}

describe('LazyView', () => {
  it('shows the view once its chunk arrives, then at once on every later opening without loading again', async () => {
    let loads = 0;
    const chunk = viewChunk(async () => {
      loads += 1;
      return Greeting;
    });
    const first = render(<LazyView chunk={chunk} props={{ name: 'pilot' }} />);
    expect(first.container.textContent).toBe('');
    expect(await screen.findByRole('heading', { name: 'Hello pilot' })).toBeTruthy();
    first.unmount();
    render(<LazyView chunk={chunk} props={{ name: 'again' }} />);
    expect(screen.getByRole('heading', { name: 'Hello again' })).toBeTruthy();
    expect(loads).toBe(1);
  });

  it('says so when a chunk cannot load, and the next opening asks again', async () => {
    let fail = true;
    const chunk = viewChunk(async () => {
      if (fail) throw new Error('chunk missing');
      return Greeting;
    });
    const first = render(<LazyView chunk={chunk} props={{ name: 'pilot' }} />);
    expect((await screen.findByRole('alert')).textContent).toBe(viewLoadFailure);
    first.unmount();
    fail = false;
    render(<LazyView chunk={chunk} props={{ name: 'pilot' }} />);
    expect(await screen.findByRole('heading', { name: 'Hello pilot' })).toBeTruthy();
  });
});
