import { defineConfig } from 'vitest/config';
import { patience } from './test/patience.ts';

// The browser tests drive Chromium against the fake-services server; they run
// one file at a time (one browser at once), after the fake-services build.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['test/browser/**/*.test.ts'],
    fileParallelism: false,
    // shared generous limits: a poll waits for its state, the test's limit bounds a failure
    testTimeout: patience.browserTestMs,
    hookTimeout: patience.browserTestMs,
    expect: { poll: { timeout: patience.browserWaitMs } },
  },
});
