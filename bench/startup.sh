#!/usr/bin/env bash
# Start-up of the program against a bare GTK + WebKitGTK window loading a tiny
# page: milliseconds from start to a painted window, and the memory (PSS) of
# the process and its web-engine processes 3 s later, idle. Runs under Xvfb
# and a private D-Bus session when there is no display. Prints one JSON object
# with the machine's load before and after.
# Both windows paint on one renderer: on the CPU with the engine's compositor
# off (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1, WEBKIT_DISABLE_COMPOSITING_MODE=1),
# as the program does without a GPU. A value already set wins for both, so
# `WEBKIT_DISABLE_COMPOSITING_MODE=0 bench/startup.sh` compares them composited.
# The two start in turn, so a busy machine slows both alike.
#   bench/startup.sh [--runs N] [BUILD_DIR]      (default: 5 runs, build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
if [[ ${1:-} == --runs ]]; then runs=$2; shift 2; fi
build=${1:-build/release}
export WEBKIT_SKIA_ENABLE_CPU_RENDERING=${WEBKIT_SKIA_ENABLE_CPU_RENDERING-1}
export WEBKIT_DISABLE_COMPOSITING_MODE=${WEBKIT_DISABLE_COMPOSITING_MODE-1}
if [[ -z ${DISPLAY:-} ]]; then
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" --runs "$runs" "$build"
fi
program=$build/src/lib/keldra
bare=$build/bench/bare_webview
watch=$build/bench/paint_watch
for f in "$program" "$bare" "$watch"; do [[ -x $f ]] || { echo "missing $f: build the release tree" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data \
       XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

tree_pss() {  # PSS in KiB of a process and all its descendants
  local total=0 p kb
  for p in $1 $(pgrep -P "$1" || true); do
    if [[ $p != "$1" ]]; then total=$((total + $(tree_pss "$p"))); continue; fi
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

measure() {  # measure TITLE COMMAND... : prints "ms pss_kib"
  local title=$1; shift
  "$watch" "$title" 60000 > "$work/ms" & local watcher=$!
  "$@" > /dev/null 2> "$work/err" & local pid=$!
  local watched=0
  wait "$watcher" || watched=$?
  if ((watched != 0)); then
    kill "$pid" 2> /dev/null
    ((watched == 1)) && echo "no paint within 60 s: $*" >&2 && tail -n 3 "$work/err" >&2
    exit 1
  fi
  sleep 3  # idle, as a user leaves it
  local pss
  pss=$(tree_pss "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$(cat "$work/ms") $pss"
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

load_before=$(cut -d" " -f1 /proc/loadavg)
# one start each first, so the data folder and caches are as on a used machine
measure Keldra "$program" > /dev/null
measure "Bare web view" "$bare" > /dev/null
: > "$work/program" && : > "$work/bare"
for ((i = 0; i < runs; i++)); do
  measure Keldra "$program" >> "$work/program"
  measure "Bare web view" "$bare" >> "$work/bare"
done
p_ms=$(cut -d' ' -f1 "$work/program" | median); p_pss=$(cut -d' ' -f2 "$work/program" | median)
b_ms=$(cut -d' ' -f1 "$work/bare" | median); b_pss=$(cut -d' ' -f2 "$work/bare" | median)
load_after=$(cut -d" " -f1 /proc/loadavg)
awk -v runs="$runs" -v pm="$p_ms" -v pp="$p_pss" -v bm="$b_ms" -v bp="$b_pss" -v lb="$load_before" -v la="$load_after" \
    -v cpu="$WEBKIT_SKIA_ENABLE_CPU_RENDERING" -v flat="$WEBKIT_DISABLE_COMPOSITING_MODE" 'BEGIN {
  printf "{\"runs\":%d,\"load\":[%s,%s],", runs, lb, la
  printf "\"renderer\":{\"WEBKIT_SKIA_ENABLE_CPU_RENDERING\":\"%s\",\"WEBKIT_DISABLE_COMPOSITING_MODE\":\"%s\"},", cpu, flat
  printf "\"program\":{\"startToPaintMs\":%d,\"pssMiB\":%.1f},", pm, pp / 1024
  printf "\"bareWebView\":{\"startToPaintMs\":%d,\"pssMiB\":%.1f},", bm, bp / 1024
  printf "\"ratio\":{\"startToPaint\":%.2f,\"pss\":%.2f}}\n", pm / bm, pp / bp
}'
