import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { persistedStatePrefix } from '../frame/persistedState';
import { MyRsiView } from './MyRsiView';
import { editedPage, fixturePage, stubFetch } from './testPages';

const page = fixturePage('rsi-citizens/en/citizens/Test_Pilot.html');

// A page whose displayed name is the given text.
function pageNamed(name: string): string {
  return editedPage(page, (document) => {
    document.querySelector('.info .entry .value')!.textContent = name;
  });
}

// An answer the test releases when it likes.
function heldAnswer() {
  let release: (response: Response) => void = () => undefined;
  const answer = new Promise<Response>((resolve) => (release = resolve));
  return { answer: () => answer, release: (body: string) => act(async () => release(new Response(body))) };
}

const field = () => screen.getByLabelText<HTMLInputElement>('Public RSI handle');
const submit = () => screen.getByRole<HTMLButtonElement>('button', { name: /profile/ });

function lookUp(handle: string): void {
  fireEvent.change(field(), { target: { value: handle } });
  fireEvent.submit(field().closest('form')!);
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe('MyRsiView look-ups', () => {
  it('drops the answer of a look-up outdated by typing or by a newer look-up', async () => {
    const first = heldAnswer();
    const second = heldAnswer();
    stubFetch({ '/api/rsi-citizens/en/citizens/first': first.answer, '/api/rsi-citizens/en/citizens/second': second.answer });
    render(<MyRsiView />);

    lookUp('first');
    await waitFor(() => expect(submit().disabled).toBe(true));
    fireEvent.change(field(), { target: { value: 'firs' } });
    expect(submit().disabled).toBe(false);
    await first.release(pageNamed('First Answer'));
    expect(screen.queryByRole('article')).toBeNull();

    lookUp('second');
    await second.release(pageNamed('Second Answer'));
    await screen.findByRole('heading', { name: 'Second Answer' });
    expect(submit().textContent).toBe('Refresh profile');
    expect(JSON.parse(localStorage.getItem(persistedStatePrefix + 'my-rsi.public-handle')!)).toBe('TEST_Pilot');
  });

  it('removes the card on a failure, shows its text or the fixed one, and keeps the stored handle', async () => {
    localStorage.setItem(persistedStatePrefix + 'my-rsi.public-handle', JSON.stringify('Test_Pilot'));
    stubFetch({
      '/api/rsi-citizens/en/citizens/Test_Pilot': { body: page },
      '/api/rsi-citizens/en/citizens/gone': { status: 404 },
      '/api/rsi-citizens/en/citizens/odd': () => Promise.reject({ reason: 'no message' }),
    });
    render(<MyRsiView />);
    await screen.findByRole('heading', { name: 'Test Pilot' });
    expect(field().value).toBe('TEST_Pilot');

    lookUp('gone');
    expect((await screen.findByRole('alert')).textContent).toBe('No public RSI profile was found for that handle.');
    expect(screen.queryByRole('article')).toBeNull();
    lookUp('odd');
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Could not load the public RSI profile.'));
    expect(JSON.parse(localStorage.getItem(persistedStatePrefix + 'my-rsi.public-handle')!)).toBe('TEST_Pilot');
  });
});
