import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { holdFetches, jpegDataUrl, picture } from './testFetch';

// A fresh picture cache and queue for every test.
async function photos() {
  vi.resetModules();
  return import('./shipPhotos');
}

const photo = (n: number) => `https://assets.uexcorp.space/data/vehicles/ship-${n}.jpg?v=2`;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('loadShipPhoto', () => {
  it('runs four downloads at once and starts the next 40 ms after one ends', async () => {
    const { loadShipPhoto } = await photos();
    const requests = holdFetches();
    const results = [1, 2, 3, 4, 5, 6].map((n) => loadShipPhoto(photo(n)));
    expect(requests.map((r) => r.url)).toEqual([1, 2, 3, 4].map((n) => `/api/uex-assets/data/vehicles/ship-${n}.jpg`));

    requests[0].answer(picture());
    await expect(results[0]).resolves.toBe(jpegDataUrl);
    await vi.advanceTimersByTimeAsync(39);
    expect(requests).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests).toHaveLength(5);

    for (const request of requests.slice(1)) request.answer(picture());
    await vi.advanceTimersByTimeAsync(40);
    expect(requests).toHaveLength(6);
    requests[5].answer(picture());
    expect(await Promise.all(results)).toEqual(Array(6).fill(jpegDataUrl));
  });

  it('gives two callers of one address one download', async () => {
    const { loadShipPhoto } = await photos();
    const requests = holdFetches();
    const first = loadShipPhoto(photo(1));
    const second = loadShipPhoto(photo(1));
    expect(requests).toHaveLength(1);
    requests[0].answer(picture());
    expect(await Promise.all([first, second])).toEqual([jpegDataUrl, jpegDataUrl]);
    expect(await loadShipPhoto(photo(1))).toBe(jpegDataUrl);
    expect(requests).toHaveLength(1);
  });

  it('aborts a download after 8 s and tries a failed address again later', async () => {
    const { loadShipPhoto, shipPhotoQueue } = await photos();
    const requests = holdFetches();
    const timedOut = loadShipPhoto(photo(1));
    const settled = timedOut.catch((failure: unknown) => failure);
    await vi.advanceTimersByTimeAsync(7_999);
    expect(requests[0].signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests[0].signal?.aborted).toBe(true);
    expect(await settled).toBeInstanceOf(Error);

    await vi.advanceTimersByTimeAsync(40);
    const refused = loadShipPhoto(photo(1));
    expect(requests).toHaveLength(2);
    requests[1].answer(new Response('gone', { status: 404 }));
    await expect(refused).rejects.toThrow('Ship image returned 404.');

    await vi.advanceTimersByTimeAsync(40);
    const retried = loadShipPhoto(photo(1));
    requests[2].answer(picture());
    await expect(retried).resolves.toBe(jpegDataUrl);
    // every download's timer was cleared however it ended
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(40);
    expect(vi.getTimerCount()).toBe(0);
    expect(shipPhotoQueue.running).toBe(0);
  });

  it('takes a .PNG address as a PNG and leaves carried pictures as they are', async () => {
    const { loadShipPhoto } = await photos();
    const requests = holdFetches();
    const png = loadShipPhoto('https://assets.uexcorp.space/data/vehicles/cutlass.PNG');
    requests[0].answer(picture());
    await expect(png).resolves.toMatch(/^data:image\/png;base64,/);
    await expect(loadShipPhoto('/ships/81.png')).resolves.toBe('/ships/81.png');
    expect(requests).toHaveLength(1);
  });

  it("asks the preview for a photo of the publisher's media host on that host's path", async () => {
    const { loadShipPhoto } = await photos();
    const requests = holdFetches();
    const loaded = loadShipPhoto('https://media.robertsspaceindustries.com/a1/store_slideshow_large.jpg');
    expect(requests.map((r) => r.url)).toEqual(['/api/rsi-media/a1/store_slideshow_large.jpg']);
    requests[0].answer(picture());
    await expect(loaded).resolves.toMatch(/^data:image\/jpeg;base64,/);
  });
});
