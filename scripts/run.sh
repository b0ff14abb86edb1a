#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. Without a display
# it runs under Xvfb (a virtual screen, no window manager): nothing shows, but
# the program runs as it would on a desktop (scripts/run-with-display.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# only the program: the tests and benchmarks are built by scripts/test.sh
bash scripts/build.sh release keldra
# on the desktop, or under Xvfb without one, ending all it started however it is stopped
exec bash scripts/run-with-display.sh build/release/src/lib/keldra "$@"
