import { cleanup, configure } from '@testing-library/react';
import { afterEach, vi } from 'vitest';
import { patience } from './patience';

// Testing Library cleans up by itself only where test globals are on.
afterEach(() => cleanup());

// One generous wait for waitFor and findBy…, and for vi.waitFor, which has no
// setting of its own (a test may still name its own limit).
configure({ asyncUtilTimeout: patience.unitWaitMs });
const plainWaitFor = vi.waitFor;
vi.waitFor = (callback, options) =>
  plainWaitFor(callback, { timeout: patience.unitWaitMs, ...(typeof options === 'number' ? { timeout: options } : options) });
