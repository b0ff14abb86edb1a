// The test fakes as the page sees them: answers set for single requests next
// to fixtures, and outside pictures recorded rather than failing the run.
import { afterEach, describe, expect, it } from 'vitest';
import { closeAndCheck, openPreview, type PreviewSession } from './harness';

let session: PreviewSession | undefined;

afterEach(async () => {
  const ended = session;
  session = undefined;
  await closeAndCheck(ended);
});

// a path the page never asks for itself, with no fixture
const failed = '/api/sc-wiki/fakes-test-only';
const notJson = '/api/uex/items?id_category=4';
const fixture = '/fake-hosts/media.robertsspaceindustries.com/keldra/hero/source.jpg';

describe('test fakes', () => {
  it('answer set paths ahead of fixtures while the rest answer from fixtures', async () => {
    session = await openPreview();
    const { page, services } = session;
    services.setAnswer(failed, { status: 500, body: 'service down' });
    services.setAnswer(notJson, { type: 'application/json', body: '<html>maintenance</html>' });
    const answers = await page.evaluate(
      (paths) =>
        Promise.all(
          paths.map(async (path) => {
            const answer = await fetch(path);
            const bytes = await answer.arrayBuffer();
            return { status: answer.status, type: answer.headers.get('content-type'), text: new TextDecoder().decode(bytes.slice(0, 24)), size: bytes.byteLength };
          }),
        ),
      [failed, notJson, fixture],
    );
    expect(answers).toMatchObject([
      { status: 500, text: 'service down' },
      { status: 200, type: 'application/json', text: '<html>maintenance</html>' },
      { status: 200, type: 'image/jpeg' },
    ]);
    expect(answers[2].size).toBeGreaterThan(1000);
    // the two fetches run side by side, so they may be answered in either order
    expect(services.requests.filter((r) => r.answered).map((r) => r.url).sort()).toEqual([failed, notJson].sort());

    services.reset();
    const after = await page.evaluate((path) => fetch(path).then((answer) => answer.status), failed);
    expect(after).toBe(404); // no fixture for it: the set answer is gone
  });

  it('record outside pictures and media without failing, and other outside requests as failures', async () => {
    session = await openPreview();
    const { page } = session;
    const picture = 'https://pictures.example.invalid/ship.png';
    const video = 'https://media.example.invalid/trailer.mp4';
    const data = 'https://data.example.invalid/items.json';
    await page.evaluate(
      ([picture, video, data]) => {
        const img = document.createElement('img');
        img.src = picture;
        const clip = document.createElement('video');
        clip.src = video;
        document.body.append(img, clip);
        void fetch(data).catch(() => null);
      },
      [picture, video, data],
    );
    await expect.poll(() => [...session!.outsidePictures].sort()).toEqual([picture, video].sort());
    await expect.poll(() => session!.offLoopback).toEqual([data]);
    // the data request is this test's own: the check after each test would fail on it
    session.offLoopback.length = 0;
  });
});
