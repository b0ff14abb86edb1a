// Test helpers of the community readers: fixture pages, DOM edits of them, a
// stubbed browser fetch and a desktop bridge answering every GET with one page.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';

const apiFixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'test', 'fixtures', 'api');

export function fixturePage(path: string): string {
  return readFileSync(join(apiFixtures, path), 'utf8');
}

// The page after an edit of its parsed document.
export function editedPage(html: string, edit: (document: Document) => void): string {
  const document = new DOMParser().parseFromString(html, 'text/html');
  edit(document);
  return '<!doctype html>' + document.documentElement.outerHTML;
}

export interface PageAnswer {
  status?: number;
  body?: string;
}

// Stubs fetch: each preview path answers from the table, else from its "*"
// entry, else 404; returns the stub to read its calls from.
export function stubFetch(answers: Record<string, PageAnswer | (() => Promise<Response>)>) {
  const stub = vi.fn(async (input: string | URL | Request) => {
    const answer = answers[String(input)] ?? answers['*'];
    if (typeof answer === 'function') return answer();
    return new Response(answer?.body ?? 'missing', { status: answer?.status ?? (answer ? 200 : 404) });
  });
  vi.stubGlobal('fetch', stub);
  return stub;
}

// The preview paths requested through a fetch stub, in order.
export function requestedPaths(stub: ReturnType<typeof stubFetch>): string[] {
  return stub.mock.calls.map(([input]) => String(input));
}

// A desktop bridge whose HTTP fetch answers every address with the page.
export function bridgeAnswering(page: string): FakeBridge {
  return installFakeBridge({
    'plugin:http|fetch': () => 1,
    'plugin:http|fetch_send': () => ({ status: 200, headers: [['content-type', 'text/html']], rid: 2 }),
    'plugin:http|fetch_read_body': () => btoa(String.fromCharCode(...new TextEncoder().encode(page))),
  });
}

// The addresses the desktop bridge was asked to fetch.
export function bridgeAddresses(bridge: FakeBridge): unknown[] {
  return bridge.callsOf('plugin:http|fetch').map((args) => (args.clientConfig as { url: string }).url);
}
