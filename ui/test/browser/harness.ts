// Opens the fake-services build of the page in headless Debian Chromium with a
// fresh profile, served by the fake-services server. Every request the page
// makes off loopback is stopped and recorded, so a test can fail on it.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { expect } from 'vitest';
import { startFakeServices } from '../fake-services.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = join(here, '..', '..', '..');
export const artifactsDir = join(repoRoot, 'build', 'ui-artifacts');
const testBuild = join(repoRoot, 'build', 'ui-test');
const fixtures = join(here, '..', 'fixtures');

const chromiumFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-default-apps',
];

export interface PreviewSession {
  page: Page;
  context: BrowserContext;
  services: Awaited<ReturnType<typeof startFakeServices>>;
  offLoopback: string[];
  pageErrors: string[];
  close(): Promise<void>;
}

function isLoopback(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:' && url.protocol !== 'ws:' && url.protocol !== 'wss:') return true;
  const host = url.hostname;
  return host === 'localhost' || host === '[::1]' || /^127(\.\d{1,3}){3}$/.test(host);
}

export interface OpenOptions {
  // Runs in the page before any page script, e.g. to install a fake desktop bridge.
  initScript?: string;
  // Installs Playwright's fake clock before the page loads.
  fakeClock?: boolean;
  viewport?: { width: number; height: number };
}

export async function openPreview(options: OpenOptions = {}): Promise<PreviewSession> {
  const services = await startFakeServices({ root: testBuild, fixtures });
  const profile = mkdtempSync(join(tmpdir(), 'keldra-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: options.viewport ?? { width: 1280, height: 900 },
    args: chromiumFlags,
  });
  const offLoopback: string[] = [];
  const pageErrors: string[] = [];
  await context.route('**/*', (route) => {
    const address = route.request().url();
    if (isLoopback(address)) return route.continue();
    offLoopback.push(address);
    return route.abort('blockedbyclient');
  });
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  if (options.initScript) await page.addInitScript(options.initScript);
  if (options.fakeClock) await page.clock.install();
  await page.goto(`${services.origin}/`);
  return {
    page,
    context,
    services,
    offLoopback,
    pageErrors,
    async close() {
      await context.close();
      await services.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function artifactPath(name: string): string {
  mkdirSync(artifactsDir, { recursive: true });
  return join(artifactsDir, name);
}

// Closes a test's session, then fails the test on any request off loopback or
// script error it recorded.
export async function closeAndCheck(session: PreviewSession | undefined): Promise<void> {
  if (!session) return;
  const { offLoopback, pageErrors } = session;
  await session.close();
  expect(offLoopback, 'requests off loopback').toEqual([]);
  expect(pageErrors, 'script errors').toEqual([]);
}
