#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. Without a display
# it runs under Xvfb (a virtual screen, no window manager): nothing shows, but
# the program runs as it would on a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# only the program: the tests and benchmarks are built by scripts/test.sh
bash scripts/build.sh release keldra
app=build/release/src/lib/keldra
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$app" "$@"
fi
echo "No display: running Keldra under Xvfb."
export NO_AT_BRIDGE=1
if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24" "$app" "$@"
fi
exec xvfb-run -a -s "-screen 0 1400x900x24" "$app" "$@"
