// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startFakeServices } from './fake-services.mjs';

let folder: string;
let services: Awaited<ReturnType<typeof startFakeServices>>;

function put(path: string, text: string) {
  const full = join(folder, path);
  mkdirSync(dirname(full), { recursive: true });
  writeFileSync(full, text);
}

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'keldra-fake-'));
  put('page/index.html', '<title>Keldra</title>');
  put('page/assets/app.js', 'export {}');
  put('fixtures/api/rsi-status.xml', '<rss/>');
  put('fixtures/api/uex/items@id_category=4.json', '{"status":"ok","data":[]}');
  put('fixtures/api/rsi-spectrum/spectrum/community/SC/forum/1.html', '<html>board</html>');
  put('fixtures/hosts/media.example/hero/source.jpg', 'jpeg bytes');
  put('secret.txt', 'outside the folders');
  services = await startFakeServices({ root: join(folder, 'page'), fixtures: join(folder, 'fixtures') });
});

afterAll(async () => {
  await services.close();
  rmSync(folder, { recursive: true, force: true });
});

async function get(path: string) {
  const answer = await fetch(services.origin + path);
  return { status: answer.status, type: answer.headers.get('content-type'), text: await answer.text() };
}

describe('fake services', () => {
  it('listens on loopback only', async () => {
    expect(services.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    await expect(startFakeServices({ root: folder, fixtures: folder, host: '0.0.0.0' })).rejects.toThrow(/loopback/);
  });

  it('serves the built page and answers proxy paths and fake hosts from fixtures', async () => {
    expect(await get('/')).toMatchObject({ status: 200, type: 'text/html; charset=utf-8', text: '<title>Keldra</title>' });
    expect(await get('/assets/app.js')).toMatchObject({ status: 200, type: 'text/javascript; charset=utf-8' });
    expect(await get('/api/rsi-status')).toMatchObject({ status: 200, type: 'application/xml; charset=utf-8', text: '<rss/>' });
    expect(await get('/api/uex/items?id_category=4')).toMatchObject({ status: 200, text: '{"status":"ok","data":[]}' });
    expect(await get('/api/rsi-spectrum/spectrum/community/SC/forum/1')).toMatchObject({ status: 200, text: '<html>board</html>' });
    expect(await get('/fake-hosts/media.example/hero/source.jpg')).toMatchObject({ status: 200, type: 'image/jpeg' });
  });

  it('answers 404 for a request without a fixture and logs it', async () => {
    expect((await get('/api/uex/items?id_category=5')).status).toBe(404);
    expect((await get('/api/rsi-news')).status).toBe(404);
    const missing = services.requests.filter((entry) => entry.missing).map((entry) => entry.url);
    expect(missing).toEqual(expect.arrayContaining(['/api/uex/items?id_category=5', '/api/rsi-news']));
  });

  it('never serves files outside its folders', async () => {
    expect((await get('/api/..%2f..%2fsecret.txt')).status).toBe(404);
    expect((await get('/..%2fsecret.txt')).status).toBe(404);
  });

  it('answers errors on request and logs every request', async () => {
    await fetch(`${services.origin}/__fake/errors?status=503`);
    expect((await get('/api/rsi-status')).status).toBe(503);
    expect((await get('/')).status).toBe(200);
    await fetch(`${services.origin}/__fake/errors?status=off`);
    expect((await get('/api/rsi-status')).status).toBe(200);
    const log = (await (await fetch(`${services.origin}/__fake/log`)).json()) as { url: string; status: number }[];
    expect(log.filter((entry) => entry.url === '/api/rsi-status').map((entry) => entry.status)).toEqual([200, 503, 200]);
    expect(log.some((entry) => entry.url.startsWith('/__fake/'))).toBe(false);
  });

  it('answers a set path and query ahead of fixtures and errors until reset', async () => {
    services.setAnswer('/api/rsi-status', { status: 500, body: 'down' });
    services.setAnswer('/api/uex/items?id_category=4', { body: { status: 'ok', data: [] } });
    await fetch(`${services.origin}/__fake/answer?path=${encodeURIComponent('/fake-hosts/media.example/a b.png')}`, {
      method: 'POST',
      body: JSON.stringify({ status: 200, type: 'text/html', body: '<p>not a picture</p>' }),
    });
    await fetch(`${services.origin}/__fake/errors?status=503`);
    expect(await get('/api/rsi-status')).toMatchObject({ status: 500, type: 'text/plain; charset=utf-8', text: 'down' });
    expect(await get('/api/uex/items?id_category=4')).toMatchObject({ status: 200, type: 'application/json; charset=utf-8', text: '{"status":"ok","data":[]}' });
    expect(await get('/fake-hosts/media.example/a%20b.png')).toMatchObject({ status: 200, type: 'text/html', text: '<p>not a picture</p>' });
    // the query is part of the path answered
    expect((await get('/api/uex/items?id_category=5')).status).toBe(503);
    expect(services.requests.filter((entry) => entry.answered).map((entry) => [entry.url, entry.status])).toEqual([
      ['/api/rsi-status', 500],
      ['/api/uex/items?id_category=4', 200],
      ['/fake-hosts/media.example/a%20b.png', 200],
    ]);

    await fetch(`${services.origin}/__fake/answer?path=${encodeURIComponent('/api/rsi-status')}`, { method: 'POST', body: 'null' });
    await fetch(`${services.origin}/__fake/errors?status=off`);
    expect(await get('/api/rsi-status')).toMatchObject({ status: 200, text: '<rss/>' });
    expect((await get('/fake-hosts/media.example/a%20b.png')).status).toBe(200);
    await fetch(`${services.origin}/__fake/errors?status=503`);
    await fetch(`${services.origin}/__fake/reset`, { method: 'POST' });
    expect((await get('/fake-hosts/media.example/a%20b.png')).status).toBe(404);
    expect((await get('/api/uex/items?id_category=4')).status).toBe(200);
    expect(services.requests.at(-1)).toMatchObject({ fixture: 'api/uex/items@id_category=4.json' });
  });
});
