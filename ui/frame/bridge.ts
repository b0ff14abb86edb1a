// The page's one door to the desktop program.
//
// The desktop program injects this object into the top frame of its own page
// before any page script runs; a plain browser has none (the browser preview):
//
//   window.__KELDRA_BRIDGE__ = {
//     invoke(cmd: string, args?: object): Promise<unknown>,
//     listen(event: string, handler: (payload: unknown) => void): Promise<() => void>,
//   }
//
// invoke: the program's own commands by name ("get_gameplay_status") and the
//   plugins' commands as "plugin:<plugin>|<command>" ("plugin:http|fetch"),
//   with one object of named JSON arguments. Resolves with the command's JSON
//   answer; a failed command rejects with the back end's error text, a plain
//   string and not an Error.
// listen: subscribes to a back-end event ("tray-refresh", "gameplay-updated");
//   resolves, once the subscription is registered, with the function that
//   cancels it. The handler receives the event's JSON payload (null for none).

export interface KeldraBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __KELDRA_BRIDGE__?: KeldraBridge;
  }
}

export type Unlisten = () => void;

function desktopBridge(): KeldraBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  const bridge = window.__KELDRA_BRIDGE__;
  return bridge && typeof bridge.invoke === 'function' && typeof bridge.listen === 'function'
    ? bridge
    : undefined;
}

// True in the desktop program, false in the browser preview. Asked at every
// call, never cached.
export function isDesktopApp(): boolean {
  return desktopBridge() !== undefined;
}

function missingBridge(): Error {
  return new Error('The desktop bridge is not available.');
}

// Runs a command; rejects as the back end answers (a plain text) or with an
// Error when there is no bridge.
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = desktopBridge();
  if (!bridge) return Promise.reject(missingBridge());
  return bridge.invoke(cmd, args) as Promise<T>;
}

// Subscribes to a back-end event; resolves with the cancel function once the
// subscription is registered.
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const bridge = desktopBridge();
  if (!bridge) return Promise.reject(missingBridge());
  return bridge.listen(event, handler as (payload: unknown) => void);
}

// Cancels a subscription; a failure of the cancel itself is ignored.
export function unlisten(stop: Unlisten | undefined): void {
  try {
    stop?.();
  } catch {
    // the program may already have dropped it
  }
}

// Subscribes for the life of a component: the returned cleanup cancels the
// subscription, or does so as soon as a still-pending registration completes.
// A failed registration is ignored.
export function listenUntilCleanup<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  let cleanedUp = false;
  let stop: Unlisten | undefined;
  listen<T>(event, handler).then(
    (registered) => {
      if (cleanedUp) unlisten(registered);
      else stop = registered;
    },
    () => undefined,
  );
  return () => {
    cleanedUp = true;
    unlisten(stop);
  };
}
