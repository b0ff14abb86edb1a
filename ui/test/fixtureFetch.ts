// Unit tests' stand-in for the browser's fetch: the preview's "/api/…" paths
// answer from the same fixture files, found the same way, as the browser
// tests' fake services; a table of answers for a path and query comes first.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { vi } from 'vitest';
import { findFixture } from './fake-services.mjs';

export const apiFixtures = join(import.meta.dirname, 'fixtures', 'api');

export async function readApiFixture(path: string): Promise<string> {
  return readFile(join(apiFixtures, path), 'utf8');
}

// Answers in the real services' own forms, where they differ from what the
// views' fixtures use (texts holding JSON, CDN hosts, odd markup).
export async function readRealFormFixture(name: string): Promise<string> {
  return readFile(join(import.meta.dirname, 'fixtures', 'real-forms', name), 'utf8');
}

export type Answers = Record<string, () => Response | Promise<Response>>;

export function stubFixtureFetch(answers: Answers = {}) {
  const fetch = vi.fn(async (input: RequestInfo | URL) => {
    const url = new URL(String(input), 'http://page.invalid');
    const answer = answers[url.pathname + url.search];
    if (answer) return answer();
    const file = url.pathname.startsWith('/api/')
      ? await findFixture(apiFixtures, url.pathname.slice('/api'.length), url.search.slice(1))
      : null;
    return file ? new Response(await readFile(file)) : new Response('no fixture', { status: 404 });
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

// The paths and queries asked for, in order.
export function askedFor(fetch: ReturnType<typeof stubFixtureFetch>): string[] {
  return fetch.mock.calls.map(([input]) => String(input));
}
