#!/usr/bin/env bash
# The window's processor use at rest, per view: the home page, Live Sessions
# (its tracker following a one-line Game.log, the event listed) and a list
# (Announcements), each left alone for SECONDS once its data shows and its
# loads have ended. The figure is the user and system time of all three
# processes (the program's UI process, its web and network processes, with
# any helpers under them; /proc/<pid>/stat) as a percent of one core, the
# median of the runs, in all and per process, beside a bare GTK + WebKitGTK
# window on a tiny page (build/release/bench/bare_webview); with the endless animations
# left running in each view and Live Sessions against home. The page reads
# the outside services from the desktop tests' loopback fakes.
# The window is driven through WebDriver, so PROGRAM is a build that allows
# it: the sanitizer tree's by default, whose UI process is a debug build
# under AddressSanitizer (the web and network processes are the engine's own
# in any build). Several programs (an earlier commit's build beside this one)
# run in turn in each run, so a busy machine slows each alike. Paints on the
# CPU with the compositor off, as the program does without a GPU (see
# bench/window.sh to compare on the engine's defaults). Runs under Xvfb and a
# private D-Bus session when there is no display. Prints one JSON object with
# the machine's load before and after.
#   bench/idle_cpu.sh [--runs N] [--seconds S] [PROGRAM...]
#   (default: 1 run, 60 s, build/sanitize/src/lib/keldra)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=1
seconds=60
while [[ ${1:-} == --* ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
programs=("$@")
((${#programs[@]})) || programs=(build/sanitize/src/lib/keldra)
for p in "${programs[@]}"; do [[ -x $p ]] || { echo "missing $p: build the sanitizer tree" >&2; exit 1; }; done
source bench/window.sh
in_display_session "$0" --runs "$runs" --seconds "$seconds" "${programs[@]}"
absolute=()
for p in "${programs[@]}"; do absolute+=("$(realpath "$p")"); done
node bench/idle_cpu.mjs "$runs" "$seconds" "${absolute[@]}"
