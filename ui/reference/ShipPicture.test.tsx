import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ShipPicture } from './ShipPicture';
import { holdFetches, jpegDataUrl, picture } from './testFetch';

afterEach(() => vi.unstubAllGlobals());

const photoAddress = (name: string) => `https://assets.uexcorp.space/data/vehicles/${name}.jpg`;
const shownPicture = () => screen.queryByRole('img')?.getAttribute('src') ?? null;
const icon = (container: HTMLElement) => container.querySelector('.ship-card__image > svg');

describe('ShipPicture', () => {
  it('falls from the carried picture to the photo, then to the icon', async () => {
    const requests = holdFetches();
    const ship = { name: 'Aurora MR', imageUrl: '/ships/5.jpg', fallbackImageUrl: photoAddress('aurora') };
    const { container } = render(<ShipPicture ship={ship} />);
    await waitFor(() => expect(shownPicture()).toBe('/ships/5.jpg'));
    expect(requests).toHaveLength(0);

    fireEvent.error(screen.getByRole('img'));
    await waitFor(() => expect(requests).toHaveLength(1));
    await act(async () => requests[0].answer(picture()));
    await waitFor(() => expect(shownPicture()).toBe(jpegDataUrl));

    fireEvent.error(screen.getByRole('img'));
    await waitFor(() => expect(icon(container)).not.toBeNull());
    expect(shownPicture()).toBeNull();
  });

  it('shows the icon at once, with no request, for a vehicle without a photo', () => {
    const requests = holdFetches();
    const { container } = render(<ShipPicture ship={{ name: 'Cyclone', imageUrl: null, fallbackImageUrl: null }} />);
    expect(icon(container)).not.toBeNull();
    expect(requests).toHaveLength(0);
  });

  it('drops a late answer for a vehicle that has changed', async () => {
    const requests = holdFetches();
    const first = { name: 'First', imageUrl: null, fallbackImageUrl: photoAddress('first') };
    const second = { name: 'Second', imageUrl: null, fallbackImageUrl: photoAddress('second') };
    const { rerender } = render(<ShipPicture ship={first} />);
    rerender(<ShipPicture ship={second} />);
    await waitFor(() => expect(requests).toHaveLength(2));

    await act(async () => requests[0].answer(picture()));
    expect(shownPicture()).toBeNull();
    await act(async () => requests[1].answer(picture()));
    await waitFor(() => expect(shownPicture()).toBe(jpegDataUrl));
    expect(screen.getByRole('img').getAttribute('alt')).toBe('Second');
  });
});
