// The HTTP bridge's fetch, loaded on first use so the page starts without it.
//
// Plugin commands, in the order used (the program checks every address against
// its fetch allow-list before anything is sent):
//   "plugin:http|fetch" {clientConfig: {method, url, headers: [], data: null}} → request id
//   "plugin:http|fetch_send" {rid: request id}
//       → {status, statusText, url, headers: [[name, value], …], rid: body id}
//   "plugin:http|fetch_read_body" {rid: body id} → the whole body as Base64 text
//   "plugin:http|fetch_cancel" {rid: request id}     on abort before the answer
//   "plugin:http|fetch_cancel_body" {rid: body id}   on abort while reading the body
import { invoke } from './bridge';

interface FetchSendAnswer {
  status: number;
  statusText?: string;
  url?: string;
  headers?: [string, string][];
  rid: number;
}

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function decodeBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Resolves with the step's answer or rejects as soon as the signal aborts, after
// asking the program to cancel.
function abortable<T>(step: Promise<T>, signal: AbortSignal | undefined, cancel: () => void): Promise<T> {
  if (!signal) return step;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => {
      cancel();
      reject(abortError(signal));
    };
    if (signal.aborted) return onAbort();
    signal.addEventListener('abort', onAbort, { once: true });
    step.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener('abort', onAbort);
        reject(error);
      },
    );
  });
}

function ignoreFailure(step: Promise<unknown>): void {
  step.catch(() => undefined);
}

// GET of an absolute address through the program, with no headers of the
// page's own; the answer is a standard Response whatever its status.
export async function bridgeFetch(url: string, signal?: AbortSignal): Promise<Response> {
  if (signal?.aborted) throw abortError(signal);
  const rid = await invoke<number>('plugin:http|fetch', {
    clientConfig: { method: 'GET', url, headers: [], data: null },
  });
  const cancelRequest = () => ignoreFailure(invoke('plugin:http|fetch_cancel', { rid }));
  const answer = await abortable(
    invoke<FetchSendAnswer>('plugin:http|fetch_send', { rid }),
    signal,
    cancelRequest,
  );
  const cancelBody = () => ignoreFailure(invoke('plugin:http|fetch_cancel_body', { rid: answer.rid }));
  const body = await abortable(
    invoke<string>('plugin:http|fetch_read_body', { rid: answer.rid }),
    signal,
    cancelBody,
  );
  const status = answer.status;
  if (!Number.isInteger(status) || status < 200 || status > 599) {
    throw new Error(`The HTTP bridge answered an invalid status ${String(status)}.`);
  }
  // These statuses may not carry a body in a Response.
  const noBody = status === 204 || status === 205 || status === 304;
  return new Response(noBody ? null : decodeBase64(body ?? ''), {
    status,
    statusText: answer.statusText ?? '',
    headers: answer.headers ?? [],
  });
}
