// A stand-in for the desktop program's bridge in unit tests: each command
// answers from the test's table (a function of the arguments; a thrown value
// becomes the rejection), an unknown command rejects, and every call is kept.
import { vi } from 'vitest';
import type { KeldraBridge } from '../frame/bridge';

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

export interface FakeBridge {
  calls: [string, Record<string, unknown>][];
  // The arguments of every call of one command, in order.
  callsOf(cmd: string): Record<string, unknown>[];
  emit(event: string, payload: unknown): void;
  listening(event: string): boolean;
  answers: Answers;
}

export function installFakeBridge(answers: Answers = {}): FakeBridge {
  const handlers = new Map<string, ((payload: unknown) => void)[]>();
  const fake: FakeBridge = {
    calls: [],
    callsOf: (cmd) => fake.calls.filter(([name]) => name === cmd).map(([, args]) => args),
    emit: (event, payload) => (handlers.get(event) ?? []).forEach((handler) => handler(payload)),
    listening: (event) => (handlers.get(event) ?? []).length > 0,
    answers,
  };
  const bridge: KeldraBridge = {
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
      fake.calls.push([cmd, args]);
      const answer = fake.answers[cmd];
      if (!answer) throw `no fake answer for ${cmd}`;
      return answer(args);
    }),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      const list = handlers.get(event) ?? [];
      list.push(handler);
      handlers.set(event, list);
      return () => list.splice(list.indexOf(handler), 1);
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
