// Keeps the program under test on loopback. A loopback stand-in for every
// outside host: the web view's proxy (test builds) and the last, catch-all
// target of the program's own HTTPS client. It refuses what reaches it and
// records it, except the web view's loads for the hosts of the loopback fakes
// it was given, which it hands to them; the program writes down every load its
// web view starts, so a test can prove that none went anywhere else.
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

const isLoopbackHost = (host) => host === 'localhost' || host === '[::1]' || /^127(\.\d{1,3}){3}$/.test(host);

// `fakes`: loopback HTTPS fakes (httpsFake) whose hosts the web view may reach.
export async function outsideSink(fakes = []) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'keldra-outside-'));
  const loadLog = path.join(folder, 'loads.txt');
  const proxied = [];  // "host:port" of every request the web view sent through the proxy
  const connects = [];  // the program's own client, for a host no fake stands in for
  const proxy = http.createServer((req, res) => {
    try {
      const url = new URL(req.url);
      proxied.push(`${url.hostname}:${url.port || 80}`);
    } catch {
      proxied.push(req.url);
    }
    res.writeHead(403).end();
  });
  const tunnels = new Set();
  const fakeFor = (target) => fakes.find((fake) => fake.names.some((name) => `${name}:443` === target));
  proxy.on('connect', (req, socket, head) => {
    proxied.push(req.url);
    const fake = fakeFor(req.url);
    if (!fake) return socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
    const tunnel = net.connect(fake.port, '127.0.0.1', () => {
      tunnels.add(socket).add(tunnel);
      socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      tunnel.write(head);
      tunnel.pipe(socket).pipe(tunnel);
    });
    for (const end of [socket, tunnel]) end.on('error', () => { socket.destroy(); tunnel.destroy(); });
  });
  const sink = net.createServer((socket) => {
    connects.push(Date.now());
    socket.destroy();
  });
  const [proxyPort, sinkPort] = await Promise.all([listen(proxy), listen(sink)]);

  // The web view's loads off loopback, as written by the program.
  const outsideLoads = () => (fs.existsSync(loadLog) ? fs.readFileSync(loadLog, 'utf8').split('\n') : [])
    .filter((uri) => /^(https?|wss?):/.test(uri))
    .filter((uri) => !isLoopbackHost(new URL(uri).hostname));
  const seen = (uri) => {
    const url = new URL(uri);
    const port = url.port || (url.protocol === 'http:' || url.protocol === 'ws:' ? 80 : 443);
    return proxied.includes(`${url.hostname}:${port}`);
  };
  return {
    proxied, connects, outsideLoads,
    // loads off loopback that did not go to this stand-in: they left the machine's loopback
    escaped: () => outsideLoads().filter((uri) => !seen(uri)),
    env: (base) => ({
      ...base,
      KELDRA_TEST_WEB_PROXY: `http://127.0.0.1:${proxyPort}`,
      KELDRA_TEST_LOAD_LOG: loadLog,
      // first match wins: the fakes a test named, then this stand-in for any other host
      KELDRA_TEST_CONNECT_TO: [base.KELDRA_TEST_CONNECT_TO, `::127.0.0.1:${sinkPort}`].filter(Boolean).join(','),
    }),
    close: () => {
      proxy.close();
      for (const socket of tunnels) socket.destroy();
      sink.close();
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}
