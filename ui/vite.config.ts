import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { previewProxyRoutes, previewTarget } from './frame/previewProxy.ts';
import services from '../config/services.json' with { type: 'json' };

const configDir = fileURLToPath(new URL('../config', import.meta.url));
const uiDir = fileURLToPath(new URL('.', import.meta.url));

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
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
  plugins: [react()],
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
    // one generous limit per test, so a busy machine slows the run but fails nothing
    testTimeout: 30_000,
    // Run by hand: `npx vitest bench --run`.
    benchmark: { include: ['bench/**/*.bench.{ts,tsx}'] },
  },
});
