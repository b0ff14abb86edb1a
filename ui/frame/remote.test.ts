import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { waitPatiently } from '../test/waitPatiently';
import type { KeldraBridge } from './bridge';

const loaded = vi.hoisted(() => ({ httpBridge: 0, linkOpener: 0 }));
vi.mock('./httpBridge', async (importOriginal) => {
  loaded.httpBridge += 1;
  return importOriginal();
});
vi.mock('./linkOpener', async (importOriginal) => {
  loaded.linkOpener += 1;
  return importOriginal();
});

type Answer = (args: Record<string, unknown> | undefined) => unknown;

// A stand-in for the program's bridge that answers commands from a table.
function installBridge(answers: Record<string, Answer>) {
  const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    const answer = answers[cmd];
    if (!answer) throw `no command ${cmd}`;
    return answer(args);
  });
  const bridge: KeldraBridge = { invoke, listen: vi.fn(async () => () => undefined) };
  window.__KELDRA_BRIDGE__ = bridge;
  return invoke;
}

async function remote() {
  return import('./remote');
}

beforeEach(() => {
  vi.resetModules();
  loaded.httpBridge = 0;
  loaded.linkOpener = 0;
});

afterEach(() => {
  delete window.__KELDRA_BRIDGE__;
  vi.unstubAllGlobals();
});

describe('fetchRemote', () => {
  it('in the browser preview fetches the proxy path and never loads the bridge module', async () => {
    const browserFetch = vi.fn(async () => new Response('<rss/>', { status: 200 }));
    vi.stubGlobal('fetch', browserFetch);
    const signal = new AbortController().signal;
    const { fetchRemote } = await remote();
    const answer = await fetchRemote('https://status.example/index.xml', '/api/rsi-status', signal);
    expect(await answer.text()).toBe('<rss/>');
    expect(browserFetch).toHaveBeenCalledWith('/api/rsi-status', { signal });
    expect(loaded.httpBridge).toBe(0);
  });

  it('in the desktop program fetches the absolute address through the HTTP bridge, whatever the status', async () => {
    const browserFetch = vi.fn();
    vi.stubGlobal('fetch', browserFetch);
    const invoke = installBridge({
      'plugin:http|fetch': () => 7,
      'plugin:http|fetch_send': () => ({ status: 503, statusText: 'Service Unavailable', headers: [['content-type', 'text/plain']], rid: 8 }),
      'plugin:http|fetch_read_body': () => btoa('down for maintenance'),
    });
    const { fetchRemote } = await remote();
    const answer = await fetchRemote('https://status.example/index.xml', '/api/rsi-status');
    expect(answer.status).toBe(503);
    expect(answer.ok).toBe(false);
    expect(answer.headers.get('content-type')).toBe('text/plain');
    expect(await answer.text()).toBe('down for maintenance');
    expect(invoke.mock.calls).toEqual([
      ['plugin:http|fetch', { clientConfig: { method: 'GET', url: 'https://status.example/index.xml', headers: [], data: null } }],
      ['plugin:http|fetch_send', { rid: 7 }],
      ['plugin:http|fetch_read_body', { rid: 8 }],
    ]);
    expect(browserFetch).not.toHaveBeenCalled();
    expect(loaded.httpBridge).toBe(1);
  });

  it('passes a refusal of the program on as an Error with its text', async () => {
    installBridge({});
    const { fetchRemote } = await remote();
    const failure = await fetchRemote('https://elsewhere.example/', '/api/x').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('no command plugin:http|fetch');
  });

  it('gives bytes as they came and answers a body-less status without a body', async () => {
    installBridge({
      'plugin:http|fetch': () => 1,
      'plugin:http|fetch_send': () => ({ status: 200, rid: 2 }),
      'plugin:http|fetch_read_body': () => btoa(String.fromCharCode(0, 255, 137, 80)),
    });
    const { fetchRemote } = await remote();
    const bytes = new Uint8Array(await (await fetchRemote('https://a.example/p.png', '/api/p')).arrayBuffer());
    expect([...bytes]).toEqual([0, 255, 137, 80]);

    installBridge({
      'plugin:http|fetch': () => 1,
      'plugin:http|fetch_send': () => ({ status: 204, rid: 2 }),
      'plugin:http|fetch_read_body': () => '',
    });
    expect((await fetchRemote('https://a.example/', '/api/a')).status).toBe(204);
  });

  it('cancels the request in the program when the caller aborts', async () => {
    const invoke = installBridge({
      'plugin:http|fetch': () => 7,
      'plugin:http|fetch_send': () => new Promise(() => undefined),
      'plugin:http|fetch_cancel': () => null,
    });
    const controller = new AbortController();
    const { fetchRemote } = await remote();
    const pending = fetchRemote('https://a.example/', '/api/a', controller.signal);
    await waitPatiently(() => expect(invoke).toHaveBeenCalledWith('plugin:http|fetch_send', { rid: 7 }));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(invoke).toHaveBeenCalledWith('plugin:http|fetch_cancel', { rid: 7 });
  });

  it('sends nothing when the signal has already aborted', async () => {
    const invoke = installBridge({});
    const controller = new AbortController();
    controller.abort();
    const { fetchRemote } = await remote();
    await expect(fetchRemote('https://a.example/', '/api/a', controller.signal)).rejects.toMatchObject({ name: 'AbortError' });
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('handleExternalLinkClick', () => {
  const link = 'https://robertsspaceindustries.com/comm-link/';

  it('in the browser preview leaves the click to the anchor and loads no opener', async () => {
    const event = { preventDefault: vi.fn() };
    const { handleExternalLinkClick, openInBrowser } = await remote();
    handleExternalLinkClick(event, link);
    await openInBrowser(link);
    expect(event.preventDefault).not.toHaveBeenCalled();
    expect(loaded.linkOpener).toBe(0);
  });

  it('in the desktop program cancels the anchor and asks the opener once', async () => {
    const invoke = installBridge({ 'plugin:opener|open_url': () => null });
    const event = { preventDefault: vi.fn() };
    const { handleExternalLinkClick } = await remote();
    handleExternalLinkClick(event, link);
    expect(event.preventDefault).toHaveBeenCalledTimes(1);
    await waitPatiently(() => expect(invoke).toHaveBeenCalledWith('plugin:opener|open_url', { url: link }));
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('writes a refused open to the console only', async () => {
    installBridge({
      'plugin:opener|open_url': () => {
        throw 'Not allowed to open url https://api.uexcorp.space/2.0/';
      },
    });
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { handleExternalLinkClick } = await remote();
    handleExternalLinkClick({ preventDefault: () => undefined }, 'https://api.uexcorp.space/2.0/');
    await waitPatiently(() =>
      expect(consoleError).toHaveBeenCalledWith(
        'Could not open the link in the default browser.',
        'Not allowed to open url https://api.uexcorp.space/2.0/',
      ),
    );
  });
});

describe('openInBrowser', () => {
  it('passes a refusal of the opener to the caller', async () => {
    installBridge({
      'plugin:opener|open_url': () => {
        throw 'refused';
      },
    });
    const { openInBrowser } = await remote();
    await expect(openInBrowser('https://a.example/')).rejects.toBe('refused');
  });
});
