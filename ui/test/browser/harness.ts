// Opens the fake-services build of the page in headless Debian Chromium with a
// fresh profile, served by the fake-services server. Every request the page
// makes off loopback is stopped and recorded: pictures and media (which the page
// may show from outside data) in `outsidePictures` for a test to read, anything
// else in `offLoopback`, which fails the test.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { expect } from 'vitest';
import { startFakeServices } from '../fake-services.mjs';
import { patience } from '../patience';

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
  // addresses of pictures, audio and video the page asked for off loopback
  outsidePictures: string[];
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
  // Installs Playwright's fake clock before the page loads, paused: the page's
  // timers move only when the test moves the clock, however long loading takes.
  fakeClock?: boolean;
  viewport?: { width: number; height: number };
  // The user's motion preference as the page's media queries see it.
  reducedMotion?: 'reduce' | 'no-preference';
  // Answers set on the fake services before the page loads (path and query → answer).
  answers?: Record<string, Parameters<Awaited<ReturnType<typeof startFakeServices>>['setAnswer']>[1]>;
}

export async function openPreview(options: OpenOptions = {}): Promise<PreviewSession> {
  const services = await startFakeServices({ root: testBuild, fixtures });
  for (const [path, answer] of Object.entries(options.answers ?? {})) services.setAnswer(path, answer);
  const profile = mkdtempSync(join(tmpdir(), 'keldra-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: options.viewport ?? { width: 1280, height: 900 },
    reducedMotion: options.reducedMotion,
    args: chromiumFlags,
    timeout: patience.browserWaitMs,
  });
  // Playwright's own waits (a load, a click) as patient as the tests' polls
  context.setDefaultTimeout(patience.browserWaitMs);
  const offLoopback: string[] = [];
  const outsidePictures: string[] = [];
  const pageErrors: string[] = [];
  await context.route('**/*', (route) => {
    const address = route.request().url();
    if (isLoopback(address)) return route.continue();
    const kind = route.request().resourceType();
    (kind === 'image' || kind === 'media' ? outsidePictures : offLoopback).push(address);
    return route.abort('blockedbyclient');
  });
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  if (options.initScript) await page.addInitScript(options.initScript);
  if (options.fakeClock) {
    const start = Date.now();
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start);
  }
  await page.goto(`${services.origin}/`);
  // the document's first screen is markup until App takes its place
  await expect.poll(() => page.locator('#root[data-first-screen]').count(), { timeout: 60_000 }).toBe(0);
  return {
    page,
    context,
    services,
    offLoopback,
    outsidePictures,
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

// Closes a test's session, then fails the test if the page left loopback
// (other than to the addresses the test expects, such as a video frame it
// started) or threw a script error.
export async function closeAndCheck(session: PreviewSession | undefined, expectedOffLoopback: string[] = []): Promise<void> {
  if (!session) return;
  const { offLoopback, pageErrors } = session;
  await session.close();
  expect(offLoopback, 'requests off loopback').toEqual(expectedOffLoopback);
  expect(pageErrors, 'script errors').toEqual([]);
}

// An init script standing in for the desktop program's bridge: `answers` is the
// source of an object from command names to functions of the arguments; other
// commands reject. window.__fakeBridge records the calls and delivers events
// with emit(event, payload).
export function fakeBridgeScript(answers: string): string {
  return `
    window.__fakeBridge = { listeners: {}, calls: [] };
    const answers = ${answers};
    window.__KELDRA_BRIDGE__ = {
      invoke: async (cmd, args) => {
        window.__fakeBridge.calls.push([cmd, args ?? null]);
        if (answers[cmd]) return answers[cmd](args);
        throw 'The fake bridge has no command ' + cmd + '.';
      },
      listen: async (event, handler) => {
        const list = (window.__fakeBridge.listeners[event] ??= []);
        list.push(handler);
        return () => list.splice(list.indexOf(handler), 1);
      },
    };
    window.__fakeBridge.emit = (event, payload) =>
      (window.__fakeBridge.listeners[event] ?? []).forEach((h) => h(payload ?? null));
  `;
}
