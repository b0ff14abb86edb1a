// A stand-in for the desktop program's bridge in unit tests: records every
// command, answers through the test's handler and delivers events on demand.
import { vi } from 'vitest';

type Handler = (payload: unknown) => void;
export type Answer = (cmd: string, args: Record<string, unknown>) => unknown;

export function installBridge(answer: Answer) {
  const calls: [string, Record<string, unknown>][] = [];
  const handlers = new Map<string, Set<Handler>>();
  const unsubscribed: string[] = [];
  window.__KELDRA_BRIDGE__ = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args ?? {}]);
      return answer(cmd, args ?? {});
    },
    listen: async (event, handler) => {
      const set = handlers.get(event) ?? new Set<Handler>();
      handlers.set(event, set);
      set.add(handler);
      return () => {
        unsubscribed.push(event);
        set.delete(handler);
      };
    },
  };
  return {
    calls,
    unsubscribed,
    argsOf: (cmd: string) => calls.filter(([name]) => name === cmd).map(([, args]) => args),
    listeners: (event: string) => handlers.get(event)?.size ?? 0,
    emit: (event: string, payload: unknown = null) => handlers.get(event)?.forEach((handler) => handler(payload)),
  };
}

export function removeBridge(): void {
  delete window.__KELDRA_BRIDGE__;
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Lets pending promise callbacks run under fake timers.
export async function flush(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}
