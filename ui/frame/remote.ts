// The one way the page reads an outside address and opens one in the browser.
import { isDesktopApp } from './bridge';

// GET of an outside address: the absolute remote address through the HTTP
// bridge in the desktop program, the same-origin preview address (an "/api/…"
// proxy path) in the browser preview. The status is not looked at: each client
// checks `ok` and words its own failure. The program's refusal (a plain text:
// an address off the allow-list, a network failure) rejects as an Error with
// that text, so the view can show the reason.
export async function fetchRemote(
  remoteUrl: string,
  previewUrl: string,
  signal?: AbortSignal,
): Promise<Response> {
  if (isDesktopApp()) {
    const { bridgeFetch } = await import('./httpBridge');
    try {
      return await bridgeFetch(remoteUrl, signal);
    } catch (failure) {
      throw typeof failure === 'string' ? new Error(failure) : failure;
    }
  }
  return fetch(previewUrl, signal ? { signal } : undefined);
}

// Asks the system's default browser to open the address (the opener's allow-list
// applies); a refusal rejects. Without the bridge it does nothing.
export async function openInBrowser(url: string): Promise<void> {
  if (!isDesktopApp()) return;
  const { openUrl } = await import('./linkOpener');
  await openUrl(url);
}

interface CancellableClick {
  preventDefault(): void;
}

// Click handler of every outside link (an anchor with target "_blank" and rel
// "noreferrer"). In the browser preview the anchor opens its own new tab. A
// failure to open goes to the console, or to `onFailure` for a view that
// shows its own text.
export function handleExternalLinkClick(event: CancellableClick, url: string, onFailure?: (error: unknown) => void): void {
  if (!isDesktopApp()) return;
  // A prevented click is also the sign for the program's own link interception
  // to leave it alone, so each click opens the browser once.
  event.preventDefault();
  openInBrowser(url).catch((error: unknown) => {
    if (onFailure) onFailure(error);
    else console.error('Could not open the link in the default browser.', error);
  });
}
