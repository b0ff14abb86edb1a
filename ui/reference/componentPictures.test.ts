import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { holdFetches, pictureBytes } from './testFetch';

// A fresh picture cache for every test.
async function pictures() {
  vi.resetModules();
  return import('./componentPictures');
}

const base64 = Buffer.from(pictureBytes).toString('base64');
const typed = (type: string | null) =>
  new Response(pictureBytes, type === null ? {} : { headers: { 'content-type': type } });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('loadComponentPicture', () => {
  it.each<[string, string]>([
    ['https://finder.cstone.space/images/atlas.png?w=320', '/api/cstone/images/atlas.png?w=320'],
    ['https://media.starcitizen.tools/thumb/a/panther.webp', '/api/sc-tools-media/thumb/a/panther.webp'],
    ['https://cdn.example.org/p.png', 'https://cdn.example.org/p.png'],
  ])('asks the preview for %s at %s', async (address, asked) => {
    const { loadComponentPicture } = await pictures();
    const requests = holdFetches();
    const result = loadComponentPicture(address);
    expect(requests.map((r) => r.url)).toEqual([asked]);
    requests[0].answer(typed('image/png'));
    await expect(result).resolves.toBe(`data:image/png;base64,${base64}`);
  });

  it.each<[string | null, string]>([
    ['image/webp; charset=x', 'image/webp'],
    ['', 'image/png'],
    [null, 'image/png'],
  ])('types a body sent as %s as %s', async (type, mediaType) => {
    const { loadComponentPicture } = await pictures();
    const requests = holdFetches();
    const result = loadComponentPicture('https://media.starcitizen.tools/a.webp');
    requests[0].answer(typed(type));
    await expect(result).resolves.toBe(`data:${mediaType};base64,${base64}`);
  });

  it('shares one download between callers and tries again after a failure', async () => {
    const { loadComponentPicture } = await pictures();
    const requests = holdFetches();
    const address = 'https://finder.cstone.space/images/x.png';
    const [first, second] = [loadComponentPicture(address), loadComponentPicture(address)];
    expect(requests).toHaveLength(1);
    requests[0].answer(new Response('', { status: 502 }));
    await expect(first).rejects.toThrow('Component image returned 502.');
    await expect(second).rejects.toThrow('Component image returned 502.');

    const third = loadComponentPicture(address);
    expect(requests).toHaveLength(2);
    requests[1].answer(typed('image/png'));
    await expect(third).resolves.toMatch(/^data:image\/png;base64,/);
    await loadComponentPicture(address);
    expect(requests).toHaveLength(2);
  });

  it('aborts a download after 8 s and clears the timer when it answers', async () => {
    const { loadComponentPicture } = await pictures();
    const requests = holdFetches();
    const slow = loadComponentPicture('https://finder.cstone.space/slow.png');
    const failed = slow.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(7_999);
    expect(requests[0].signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests[0].signal?.aborted).toBe(true);
    // the timer's abort, not an answer
    expect(await failed).toMatchObject({ name: 'AbortError' });

    const quick = loadComponentPicture('https://finder.cstone.space/quick.png');
    requests[1].answer(typed('image/png'));
    await quick;
    expect(vi.getTimerCount()).toBe(0);
  });
});
