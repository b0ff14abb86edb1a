#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests in a
# release build and again under AddressSanitizer + UBSan, then the page's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
bash scripts/build.sh sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cpp_tests() {
  local status=0
  ctest --test-dir build/release --output-on-failure -j"$(nproc)" || status=$?
  ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" || status=$?
  return "$status"
}

# A window (the program's or a browser) at once for every four cores. With
# room for two, the page's checks run beside the C++ tests, whose window tests
# leave most cores idle; their output follows the C++ tests' own. Either way a
# failing C++ test does not keep the page's checks from running.
cpp_status=0
page_status=0
if (($(nproc) < 8)); then
  cpp_tests || cpp_status=$?
  bash scripts/test-ui.sh || page_status=$?
else
  mkdir -p build/ui-artifacts
  page_log=build/ui-artifacts/page-checks.log
  bash scripts/test-ui.sh > "$page_log" 2>&1 &
  page=$!
  cpp_tests || cpp_status=$?
  wait "$page" || page_status=$?
  cat "$page_log"
fi
((cpp_status == 0 && page_status == 0))
