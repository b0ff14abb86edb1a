// How long tests wait. A wait ends as soon as the state it checks is there, so
// these limits bound only a failure: generous, for a small or busy machine,
// where a passing wait may take many times its quiet-machine time.
export const patience = {
  // a unit test's wait for what it checks (waitFor, findBy…, waitPatiently, expect.poll)
  unitWaitMs: 15_000,
  // a unit test or hook: room for several waits and the heaviest cases
  unitTestMs: 120_000,
  // the browser tests drive a real Chromium, loading the page more than once a test
  browserWaitMs: 60_000,
  browserTestMs: 180_000,
};
