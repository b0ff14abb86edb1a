import { defineConfig } from 'vitest/config';

// The browser tests drive Chromium against the fake-services server; they run
// one file at a time, after the fake-services build.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['test/browser/**/*.test.ts'],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // a poll waits for its state; the test's limit above bounds a failure
    expect: { poll: { timeout: 30_000 } },
  },
});
