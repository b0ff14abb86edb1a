import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { readFileSync, readdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { firstScreen } from './frame/firstScreenPlugin.ts';
import { previewProxyRoutes, previewTarget } from './frame/previewProxy.ts';
import { patience } from './test/patience.ts';
import services from '../config/services.json' with { type: 'json' };

const configDir = fileURLToPath(new URL('../config', import.meta.url));
const uiDir = fileURLToPath(new URL('.', import.meta.url));
const shipsDir = join(uiDir, 'ships');

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// The ship pictures carried in the program: ui/ships/<id>.jpg and .png become
// "/ships/<id>.jpg" and ".png" of the page (none is fine: the page falls back).
function shipPictures(): Plugin {
  const names = () => readdirSync(shipsDir).filter((name) => /\.(?:jpg|png)$/.test(name));
  return {
    name: 'keldra-ship-pictures',
    generateBundle() {
      for (const name of names()) {
        this.emitFile({ type: 'asset', fileName: `ships/${name}`, source: readFileSync(join(shipsDir, name)) });
      }
    },
    configureServer(server) {
      server.middlewares.use('/ships', (req, res, next) => {
        const name = (req.url ?? '').replace(/^\//, '').split('?')[0];
        if (!names().includes(name)) return next();
        res.setHeader('content-type', name.endsWith('.png') ? 'image/png' : 'image/jpeg');
        res.end(readFileSync(join(shipsDir, name)));
      });
    },
  };
}

// A developer with internet runs `npm run dev` and the preview's "/api/…"
// paths reach the real services.
const proxy = Object.fromEntries(
  previewProxyRoutes
    .filter((route) => services[route.service].host)
    .map((route) => [
      `^${escapeRegExp(route.prefix)}(?=[/?]|$)`,
      {
        target: `https://${services[route.service].host}`,
        changeOrigin: true,
        rewrite: (path: string) => {
          const target = new URL(previewTarget(path) ?? '/', 'https://invalid');
          return target.pathname + target.search;
        },
      },
    ]),
);

export default defineConfig({
  root: uiDir,
  publicDir: 'frame/public',
  plugins: [react(), shipPictures(), firstScreen()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  server: {
    host: '127.0.0.1',
    proxy,
    fs: { allow: [uiDir, configDir] },
  },
  test: {
    environment: 'jsdom',
    // Every folder's tests run without naming the folder here; the browser
    // tests have their own config.
    include: ['*/**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'test/browser/**'],
    restoreMocks: true,
    setupFiles: ['test/setup.ts'],
    // shared generous limits, so a busy machine slows the run but fails nothing
    // (the waits' own limit is set in the setup file)
    testTimeout: patience.unitTestMs,
    hookTimeout: patience.unitTestMs,
    expect: { poll: { timeout: patience.unitWaitMs } },
    // one worker a core, no more (the default leaves a 2-core machine one)
    maxWorkers: availableParallelism(),
    // Run by hand: `npx vitest bench --run`.
    benchmark: { include: ['bench/**/*.bench.{ts,tsx}'] },
  },
});
