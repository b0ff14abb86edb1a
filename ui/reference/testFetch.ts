// A stand-in for the browser's fetch whose answers the test gives one by one;
// a request rejects when its abort signal fires, as the browser's does.
import { vi } from 'vitest';

export interface HeldRequest {
  url: string;
  signal?: AbortSignal;
  answer: (response: Response) => void;
}

export function holdFetches(): HeldRequest[] {
  const requests: HeldRequest[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(
      (input: RequestInfo | URL, init?: RequestInit) =>
        new Promise<Response>((resolve, reject) => {
          const signal = init?.signal ?? undefined;
          signal?.addEventListener('abort', () => reject(signal.reason));
          requests.push({ url: String(input), signal, answer: resolve });
        }),
    ),
  );
  return requests;
}

export const pictureBytes = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46]);

export const jpegDataUrl = `data:image/jpeg;base64,${Buffer.from(pictureBytes).toString('base64')}`;

export const picture = () => new Response(pictureBytes, { headers: { 'content-type': 'image/jpeg' } });
