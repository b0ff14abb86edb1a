#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests in a
# release build and again under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
bash scripts/build.sh sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/release --output-on-failure -j"$(nproc)"
ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)"
# the page's unit and browser tests
bash scripts/test-ui.sh
