import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { handleExternalLinkClick } from '../frame/remote';
import { UpdateCard } from './UpdateCard';

vi.mock('../frame/remote', async (original) => ({
  ...(await original<typeof import('../frame/remote')>()),
  handleExternalLinkClick: vi.fn(),
}));

afterEach(() => vi.mocked(handleExternalLinkClick).mockReset());

// A load the test settles by hand.
function manualLoad() {
  const pending: { resolve: (text: string) => void; reject: (failure: unknown) => void }[] = [];
  const load = vi.fn(() => new Promise<string>((resolve, reject) => pending.push({ resolve, reject })));
  return { load, pending };
}

const toggle = () => screen.getByRole('button', { name: /^(Read|Close)$/ });
const card = () => document.querySelector('article.update-card')!;

describe('UpdateCard', () => {
  it('marks itself read on opening, before the text arrives; closing marks nothing', async () => {
    const { load, pending } = manualLoad();
    const onRead = vi.fn();
    render(<UpdateCard title="Maintenance" meta="meta" preview="Short preview" loadContent={load} unread onRead={onRead} />);
    expect(screen.getByRole('img', { name: 'Unread update' }).getAttribute('title')).toBe('New update');
    expect(card().className).toBe('update-card update-card--unread');
    expect(card().querySelector('.expandable-card__content--collapsed')?.textContent).toBe('Short preview');
    expect(card().querySelector('.article-content')).toBeNull();

    fireEvent.click(toggle());
    expect(onRead).toHaveBeenCalledTimes(1);
    expect(toggle().getAttribute('aria-expanded')).toBe('true');
    expect(toggle().getAttribute('aria-controls')).toBe(card().querySelector('.expandable-card__body')!.id);
    expect(card().querySelector('.inline-loading')?.textContent).toBe('Loading full article...');

    await act(async () => pending[0].resolve('## Heading\n- item'));
    expect(card().querySelector('.article-content h4')?.textContent).toBe('Heading');
    expect(card().classList.contains('update-card--expanded')).toBe(true);

    fireEvent.click(toggle());
    expect(onRead).toHaveBeenCalledTimes(1);
    expect(toggle().textContent).toBe('Read');
    expect(card().querySelector('.article-content')).toBeNull();

    // a loaded text stays
    fireEvent.click(toggle());
    expect(load).toHaveBeenCalledTimes(1);
    expect(card().querySelector('.article-content__bullet')?.textContent).toBe('•item');
  });

  it('shows a failure, retries on the next opening, and never runs two loads at once', async () => {
    const { load, pending } = manualLoad();
    render(<UpdateCard title="t" meta={null} preview="p" loadContent={load} />);
    fireEvent.click(toggle());
    await act(async () => pending[0].reject(new Error('Spectrum returned 503.')));
    expect(card().querySelector('.inline-error')?.textContent).toBe('Spectrum returned 503.');

    fireEvent.click(toggle());
    fireEvent.click(toggle());
    expect(load).toHaveBeenCalledTimes(2);
    expect(card().querySelector('.inline-error')).toBeNull();
    // closed and opened again while the second load runs
    fireEvent.click(toggle());
    fireEvent.click(toggle());
    expect(load).toHaveBeenCalledTimes(2);
    expect(card().querySelector('.inline-loading')).toBeTruthy();

    await act(async () => pending[1].reject({}));
    expect(card().querySelector('.inline-error')?.textContent).toBe('Could not load the full article.');
    fireEvent.click(toggle());
    fireEvent.click(toggle());
    await act(async () => pending[2].resolve('Full text'));
    expect(card().querySelector('.article-content')?.textContent).toBe('Full text');
  });

  it('a card given its content never loads and shows it; it follows a new content', () => {
    const load = vi.fn(() => Promise.resolve('loaded'));
    const { rerender } = render(<UpdateCard title="t" meta={null} preview="p" content="Given text" loadContent={load} />);
    fireEvent.click(toggle());
    expect(load).not.toHaveBeenCalled();
    expect(card().querySelector('.inline-loading')).toBeNull();
    expect(card().querySelector('.article-content')?.textContent).toBe('Given text');
    rerender(<UpdateCard title="t" meta={null} preview="p" content="Newer text" loadContent={load} />);
    expect(card().querySelector('.article-content')?.textContent).toBe('Newer text');
  });

  it('without content or loader an open card shows its preview as the text', () => {
    render(<UpdateCard title="t" meta={null} preview="Only the preview" className="news-card" />);
    fireEvent.click(toggle());
    expect(card().className).toBe('update-card update-card--expanded news-card');
    expect(card().querySelector('.article-content')?.textContent).toBe('Only the preview');
  });

  it('the outside link marks the card read, then opens by the link rules; without a card opening', () => {
    const onRead = vi.fn();
    render(
      <UpdateCard title="t" meta={null} preview="p" externalUrl="https://example.test/thread" externalLabel="Open on Spectrum" onRead={onRead} />,
    );
    const link = screen.getByRole('link', { name: 'Open on Spectrum' });
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noreferrer');
    expect(link.className).toBe('details-link');
    fireEvent.click(link);
    expect(onRead).toHaveBeenCalledTimes(1);
    expect(vi.mocked(handleExternalLinkClick)).toHaveBeenCalledWith(expect.anything(), 'https://example.test/thread', undefined);
    expect(onRead.mock.invocationCallOrder[0]).toBeLessThan(vi.mocked(handleExternalLinkClick).mock.invocationCallOrder[0]);
    expect(toggle().textContent).toBe('Read');
  });

  it.each([['javascript:alert(1)'], ['data:text/html,x'], [''], ['relative/path']])('%j gives no link', (address) => {
    render(<UpdateCard title="t" meta={null} preview="p" externalUrl={address} />);
    expect(screen.queryByRole('link')).toBeNull();
  });

  it('reads "Open original" by default', () => {
    render(<UpdateCard title="t" meta={null} preview="p" externalUrl="http://example.test/" />);
    expect(screen.getByRole('link').textContent).toBe('Open original ');
  });
});
