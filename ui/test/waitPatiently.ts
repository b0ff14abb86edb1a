import { vi } from 'vitest';
import { patience } from './patience';

// vi.waitFor within the tests' shared limit: its own default (1 s) fails a
// passing wait on a busy machine, and it has no setting to change that.
export function waitPatiently<T>(check: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(check, { timeout: patience.unitWaitMs });
}
