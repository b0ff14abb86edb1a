// A stand-in for the desktop program's bridge in unit tests: each command
// answers from the test's table (a function of the arguments; a thrown value
// becomes the rejection) or from one function of the command and arguments,
// an unknown command rejects, every call is kept and events are delivered on
// demand.
import { vi } from 'vitest';
import type { KeldraBridge } from '../frame/bridge';

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;
export type Answer = (cmd: string, args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: [string, Record<string, unknown>][];
  // The arguments of every call of one command, in order.
  callsOf(cmd: string): Record<string, unknown>[];
  emit(event: string, payload?: unknown): void;
  listening(event: string): boolean;
  listeners(event: string): number;
  // The events whose listeners were removed, in order.
  unsubscribed: string[];
  answers: Answers;
}

export function installFakeBridge(answers: Answers | Answer = {}): FakeBridge {
  const handlers = new Map<string, ((payload: unknown) => void)[]>();
  const fake: FakeBridge = {
    calls: [],
    callsOf: (cmd) => fake.calls.filter(([name]) => name === cmd).map(([, args]) => args),
    emit: (event, payload = null) => (handlers.get(event) ?? []).forEach((handler) => handler(payload)),
    listening: (event) => fake.listeners(event) > 0,
    listeners: (event) => (handlers.get(event) ?? []).length,
    unsubscribed: [],
    answers: typeof answers === 'function' ? {} : answers,
  };
  const bridge: KeldraBridge = {
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
      fake.calls.push([cmd, args]);
      if (typeof answers === 'function') return answers(cmd, args);
      const answer = fake.answers[cmd];
      if (!answer) throw `no fake answer for ${cmd}`;
      return answer(args);
    }),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      const list = handlers.get(event) ?? [];
      list.push(handler);
      handlers.set(event, list);
      return () => {
        fake.unsubscribed.push(event);
        const at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
      };
    }),
  };
  window.__KELDRA_BRIDGE__ = bridge;
  return fake;
}

export function removeFakeBridge(): void {
  delete window.__KELDRA_BRIDGE__;
}

// An answer that fails the command with the given rejection.
export function rejects(failure: unknown): () => never {
  return () => {
    throw failure;
  };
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
