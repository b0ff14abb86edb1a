#!/usr/bin/env bash
# The page's checks, from a clone where scripts/install-deps.sh has run:
# type check, unit tests, the build into ui/dist (the folder the program
# embeds), and the browser tests in headless Chromium against fake services.
set -euo pipefail
cd "$(dirname "$0")/../ui"
if [[ ! -x node_modules/.bin/vite ]]; then
  echo "ui/node_modules is missing: run bash scripts/install-deps.sh first" >&2
  exit 1
fi
bin=node_modules/.bin
artifacts=../build/ui-artifacts
mkdir -p "$artifacts"

# Prints "<label>: N passed, N failed" from a vitest JSON report.
count() {
  node -e 'const r = JSON.parse(require("fs").readFileSync(process.argv[2], "utf8"));
    console.log(`${process.argv[1]}: ${r.numPassedTests} passed, ${r.numFailedTests} failed`);' "$1" "$2"
}

echo "== page: type check"
"$bin/tsc" -p .
echo "== page: unit tests"
"$bin/vitest" run --reporter=default --reporter=json --outputFile="$artifacts/unit-results.json"
count "unit" "$artifacts/unit-results.json"
echo "== page: build"
"$bin/vite" build --logLevel warn
node test/check-bundle.mjs dist
# The browser tests' build points every outside host at the fake services.
"$bin/vite" build --mode fake-services --outDir ../build/ui-test --emptyOutDir --logLevel warn

echo "== page: browser tests"
results=$artifacts/browser-results.json
rm -f "$results"
status=0
"$bin/vitest" run -c vitest.browser.config.ts --reporter=default --reporter=json --outputFile="$results" || status=$?
if [[ -f $results ]]; then
  count "browser" "$results"
else
  echo "browser: 0 passed, 1 failed"
  status=1
fi
exit "$status"
