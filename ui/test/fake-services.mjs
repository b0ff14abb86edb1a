// Fake outside services for the page's browser tests, on loopback only.
//
// Serves the built page from `root` and answers from fixture files instead of
// the real services:
//   /api/<prefix>/…           the browser preview's proxy paths → fixtures/api/<prefix>/…
//   /fake-hosts/<host>/…      outside addresses of the fake-services build → fixtures/hosts/<host>/…
// A fixture is named by the request's path, with "@" and the query after the
// last segment when there is one, plus an extension that gives its type:
//   /api/rsi-status                     → fixtures/api/rsi-status.xml
//   /api/uex/items?id_category=4        → fixtures/api/uex/items@id_category=4.json
// A request with no fixture answers 404. Every request is logged.
// setAnswer(pathAndQuery, { status, type, body }) answers every request for one
// path and query (e.g. "/api/uex/items?id_category=4") ahead of the fixtures and
// of the error status, logged with `answered: true`; reset() drops every such
// answer and the error status (the log stays).
// Control (not logged): GET /__fake/log → the log as JSON; GET /__fake/errors?status=503
// makes every fixture request answer that status, ?status=off ends it;
// POST /__fake/answer?path=<path and query, encoded> with the JSON of the answer
// (or null, which drops it) calls setAnswer; POST /__fake/reset calls reset.
//
// As a program: node test/fake-services.mjs --root DIR --fixtures DIR [--port N] [--errors STATUS]
import { createServer } from 'node:http';
import { readFile, readdir, stat } from 'node:fs/promises';
import { basename, dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.xml': 'application/xml; charset=utf-8',
  '.rss': 'application/rss+xml; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

export function contentTypeOf(file) {
  return contentTypes[extname(file).toLowerCase()] ?? 'application/octet-stream';
}

const loopbackHosts = new Set(['127.0.0.1', '::1', 'localhost']);

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

async function isDirectory(path) {
  try {
    return (await stat(path)).isDirectory();
  } catch {
    return false;
  }
}

// The path inside `base` for a decoded request path, or null when it would leave it.
function inside(base, relative) {
  const full = resolve(base, '.' + sep + relative);
  return full === base || full.startsWith(base + sep) ? full : null;
}

// The first file named `name` plus any extension in `folder`.
async function withAnyExtension(folder, name) {
  let entries;
  try {
    entries = await readdir(folder);
  } catch {
    return null;
  }
  const match = entries.sort().find((entry) => entry.startsWith(name + '.') && !entry.slice(name.length + 1).includes('.'));
  return match ? join(folder, match) : null;
}

// The fixture for a request path and query inside `folder`, or null.
export async function findFixture(folder, requestPath, query) {
  let decoded;
  try {
    decoded = decodeURIComponent(requestPath);
  } catch {
    return null;
  }
  const named = decoded.replace(/\/+$/, '') + (query ? '@' + query : '');
  const full = inside(folder, named);
  if (!full) return null;
  if (await isFile(full)) return full;
  if (await isDirectory(full)) return withAnyExtension(full, '_index');
  return withAnyExtension(dirname(full), basename(full));
}

export async function startFakeServices({ root, fixtures, port = 0, host = '127.0.0.1', print = false, errorStatus = null }) {
  if (!loopbackHosts.has(host)) throw new Error(`fake services listen on loopback only, not ${host}`);
  const pageRoot = resolve(root);
  const fixtureRoot = resolve(fixtures);
  const requests = [];
  let failWith = errorStatus;
  // path and query → { status, type, body }
  const answers = new Map();
  // As the request handler sees it: "/a b?x=1 2" and "/a%20b?x=1%202" are one key.
  const answerKey = (pathAndQuery) => {
    const url = new URL(pathAndQuery, 'http://fake.invalid');
    return url.pathname + url.search;
  };

  // A text body is sent as it is; anything else as JSON.
  function setAnswer(pathAndQuery, answer) {
    const key = answerKey(pathAndQuery);
    if (answer === null || answer === undefined) return void answers.delete(key);
    const { status = 200, type, body = '' } = answer;
    const text = typeof body === 'string' || body instanceof Uint8Array;
    answers.set(key, {
      status,
      type: type ?? (text ? contentTypes['.txt'] : contentTypes['.json']),
      body: text ? body : JSON.stringify(body),
    });
  }

  function reset() {
    answers.clear();
    failWith = null;
  }

  const log = (entry) => {
    requests.push(entry);
    if (print) console.log(`${entry.status} ${entry.method} ${entry.url}${entry.missing ? '  (no fixture)' : entry.answered ? '  (set answer)' : ''}`);
  };

  async function answerFile(res, file) {
    const body = await readFile(file);
    res.writeHead(200, {
      'content-type': contentTypeOf(file),
      'cache-control': 'no-store',
    });
    res.end(body);
  }

  async function readBody(req) {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    return Buffer.concat(chunks).toString('utf8');
  }

  async function handle(req, res) {
    const url = new URL(req.url ?? '/', 'http://fake.invalid');
    const path = url.pathname;
    const query = url.search.slice(1);

    if (path === '/__fake/log') {
      res.writeHead(200, { 'content-type': contentTypes['.json'] });
      return res.end(JSON.stringify(requests));
    }
    if (path === '/__fake/errors') {
      const status = url.searchParams.get('status');
      failWith = status && status !== 'off' ? Number(status) : null;
      res.writeHead(204);
      return res.end();
    }
    if (path === '/__fake/answer' && req.method === 'POST') {
      setAnswer(url.searchParams.get('path') ?? '', JSON.parse(await readBody(req)));
      res.writeHead(204);
      return res.end();
    }
    if (path === '/__fake/reset' && req.method === 'POST') {
      reset();
      res.writeHead(204);
      return res.end();
    }

    const entry = { method: req.method, url: req.url, status: 404, fixture: null, missing: false };
    const answer = answers.get(path + url.search);
    if (answer) {
      entry.status = answer.status;
      entry.answered = true;
      res.writeHead(answer.status, { 'content-type': answer.type, 'cache-control': 'no-store' });
      res.end(answer.body);
      return log(entry);
    }
    let fixtureFolder = null;
    let rest = null;
    if (path === '/api' || path.startsWith('/api/')) {
      fixtureFolder = join(fixtureRoot, 'api');
      rest = path.slice('/api'.length);
    } else if (path.startsWith('/fake-hosts/')) {
      fixtureFolder = join(fixtureRoot, 'hosts');
      rest = path.slice('/fake-hosts'.length);
    }

    if (fixtureFolder !== null) {
      if (failWith !== null) {
        entry.status = failWith;
        res.writeHead(failWith, { 'content-type': contentTypes['.txt'] });
        res.end(`fake services answer ${failWith}`);
        return log(entry);
      }
      const file = req.method === 'GET' ? await findFixture(fixtureFolder, rest, query) : null;
      if (!file) {
        entry.missing = true;
        res.writeHead(404, { 'content-type': contentTypes['.txt'] });
        res.end('no fixture');
        return log(entry);
      }
      entry.status = 200;
      entry.fixture = file.slice(fixtureRoot.length + 1);
      await answerFile(res, file);
      return log(entry);
    }

    let decoded;
    try {
      decoded = decodeURIComponent(path);
    } catch {
      decoded = null;
    }
    const file = decoded === null ? null : inside(pageRoot, decoded === '/' ? 'index.html' : decoded);
    if (file && (await isFile(file))) {
      entry.status = 200;
      await answerFile(res, file);
    } else {
      res.writeHead(404, { 'content-type': contentTypes['.txt'] });
      res.end('not found');
    }
    return log(entry);
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error) => {
      log({ method: req.method, url: req.url, status: 500, fixture: null, missing: false, error: String(error) });
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  await new Promise((resolveListen, rejectListen) => {
    server.once('error', rejectListen);
    server.listen(port, host, resolveListen);
  });
  const address = server.address();
  const origin = `http://${host.includes(':') ? `[${host}]` : host}:${address.port}`;
  return {
    origin,
    port: address.port,
    requests,
    setErrorStatus(status) {
      failWith = status;
    },
    setAnswer,
    reset,
    close() {
      server.closeAllConnections?.();
      return new Promise((resolveClose) => server.close(() => resolveClose()));
    },
  };
}

function argument(args, name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const here = dirname(fileURLToPath(import.meta.url));
  const errors = argument(args, '--errors', null);
  const services = await startFakeServices({
    root: argument(args, '--root', join(here, '..', '..', 'build', 'ui-test')),
    fixtures: argument(args, '--fixtures', join(here, 'fixtures')),
    port: Number(argument(args, '--port', '4319')),
    print: true,
    errorStatus: errors === null ? null : Number(errors),
  });
  console.log(`fake services on ${services.origin}`);
}
