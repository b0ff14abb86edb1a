#!/usr/bin/env bash
# Start-up of the program against a bare GTK + WebKitGTK window loading a tiny
# page: milliseconds from start to a painted window, and the memory (PSS) of
# the process and its web-engine processes 3 s later, idle: in all and per
# process (the UI process, the web and network processes, any other) and per
# kind of mapping (code: executable file mappings; anon: the processes' own
# heaps, stacks and JIT; files: fonts, data and libraries' other pages). Runs
# under Xvfb and a private D-Bus session when there is no display. Prints one
# JSON object with the machine's load before and after.
# Both windows paint on one renderer: on the CPU with the engine's compositor
# off (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1, WEBKIT_DISABLE_COMPOSITING_MODE=1),
# as the program does without a GPU. A value already set wins for both, so
# `WEBKIT_DISABLE_COMPOSITING_MODE=0 bench/startup.sh` compares them composited.
# The two start in turn, so a busy machine slows both alike.
# --pages also shows the bare window on three pages served from loopback, in
# the same turns: one with a one-line script, React alone drawing the tiny
# page (ui/bench/react-hello, built here) and the built page's first screen
# without its script; so what any script or React costs in the engine stands
# apart from what the program adds. It needs the built page (ui/dist).
#   bench/startup.sh [--runs N] [--pages] [BUILD_DIR]   (default: 5 runs, build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
pages=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --pages) pages=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
build=${1:-build/release}
source bench/window.sh
options=(--runs "$runs")
((pages)) && options+=(--pages)
in_display_session "$0" "${options[@]}" "$build"
program=$build/src/lib/keldra
bare=$build/bench/bare_webview
watch=$build/bench/paint_watch
for f in "$program" "$bare" "$watch"; do [[ -x $f ]] || { echo "missing $f: build the release tree" >&2; exit 1; }; done

work=$(mktemp -d)
# the --pages server, if one runs; with none, kill fails, and set -e would end
# the trap before the folder goes
trap 'kill $(jobs -p) 2> /dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data \
       XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

pss_of() { awk '/^Pss:/ {print $2; found = 1} END {if (!found) print 0}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

# PSS in KiB of a process and its descendants by kind of mapping, as
# "code anon files"
kinds_pss() {
  local p
  for p in $(descendants "$1"); do cat "/proc/$p/smaps" 2>/dev/null || true; done | awk '
    /^[0-9a-f]+-[0-9a-f]+ / { path = $6; kind = (path == "" || path ~ /^\[/) ? "anon" : ($2 ~ /x/) ? "code" : "files" }
    /^Pss:/ { kb[kind] += $2 }
    END { printf "%d %d %d\n", kb["code"], kb["anon"], kb["files"] }'
}

# The --pages site: the first screen at its root (its addresses are absolute),
# the other two in folders of their own; served on a free loopback port by the
# page tests' loopback server.
serve_pages() {
  local site=$work/site
  [[ -f ui/dist/index.html && -x ui/node_modules/.bin/vite ]] || { echo "--pages needs the built page: scripts/build.sh" >&2; exit 1; }
  cp -r ui/dist "$site"
  sed -i 's#<script type="module"[^>]*></script>##' "$site/index.html"
  mkdir "$site/script"
  cat > "$site/script/index.html" << 'HTML'
<!doctype html><body style='margin:0;background:#101c2e;color:#8fd3ff;font:24px sans-serif'>
<h1 style='background:#1e3a5c;padding:24px'>Bare web view</h1><p>Not painted.</p>
<script>document.querySelector('p').textContent = 'Painted.';</script></body>
HTML
  (cd ui && node_modules/.bin/vite build bench/react-hello --base ./ --outDir "$site/react" --logLevel error)
  node ui/test/fake-services.mjs --root "$site" --port 0 > "$work/served" &
  until grep -q '^fake services on ' "$work/served"; do sleep 0.05; done
  site_url=$(sed -n 's/^fake services on //p' "$work/served")
}
page_names=(inlineScript reactHello firstScreen)
page_path() { case $1 in inlineScript) echo /script/index.html ;; reactHello) echo /react/index.html ;; firstScreen) echo / ;; esac; }

measure() {  # measure TITLE COMMAND... : prints "ms ui web network other code anon files" (PSS in KiB)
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
  pss="$(tree_sum pss_of "$pid") $(kinds_pss "$pid")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$(cat "$work/ms") $pss"
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

load_before=$(cut -d" " -f1 /proc/loadavg)
# one start each first, so the data folder and caches are as on a used machine
measure Keldra "$program" > /dev/null
measure "Bare web view" "$bare" > /dev/null
: > "$work/program" && : > "$work/bare"
if ((pages)); then
  serve_pages
  for name in "${page_names[@]}"; do measure "Bare web view" "$bare" "$site_url$(page_path "$name")" > /dev/null; : > "$work/$name"; done
fi
for ((i = 0; i < runs; i++)); do
  measure Keldra "$program" >> "$work/program"
  measure "Bare web view" "$bare" >> "$work/bare"
  if ((pages)); then
    for name in "${page_names[@]}"; do measure "Bare web view" "$bare" "$site_url$(page_path "$name")" >> "$work/$name"; done
  fi
done
# medians of one column: time, then PSS in KiB by process and by kind
column() { cut -d' ' -f"$2" "$work/$1" | median; }
total() { awk '{print $2 + $3 + $4 + $5}' "$work/$1" | median; }  # of the per-process columns
summary() {  # summary RUNS_FILE : the JSON of one window
  awk -v ms="$(column "$1" 1)" -v total="$(total "$1")" -v ui="$(column "$1" 2)" -v web="$(column "$1" 3)" \
      -v network="$(column "$1" 4)" -v other="$(column "$1" 5)" -v code="$(column "$1" 6)" \
      -v anon="$(column "$1" 7)" -v files="$(column "$1" 8)" 'BEGIN {
    printf "{\"startToPaintMs\":%d,\"pssMiB\":%.1f,", ms, total / 1024
    printf "\"pssByProcessMiB\":{\"ui\":%.1f,\"web\":%.1f,\"network\":%.1f,\"other\":%.1f},", ui / 1024, web / 1024, network / 1024, other / 1024
    printf "\"pssByKindMiB\":{\"code\":%.1f,\"anon\":%.1f,\"files\":%.1f}}", code / 1024, anon / 1024, files / 1024
  }'
}
load_after=$(cut -d" " -f1 /proc/loadavg)
program_json=$(summary program)
bare_json=$(summary bare)
ratio() {  # ratio RUNS_FILE : time and PSS against the bare window's
  awk -v m="$(column "$1" 1)" -v p="$(total "$1")" -v bm="$(column bare 1)" -v bp="$(total bare)" \
      'BEGIN {printf "{\"startToPaint\":%.2f,\"pss\":%.2f}", m / bm, p / bp}'
}
pages_json=
if ((pages)); then
  for name in "${page_names[@]}"; do
    window=$(summary "$name")
    pages_json+="${pages_json:+,}\"$name\":${window%\}},\"ratio\":$(ratio "$name")}"
  done
  pages_json=",\"bareWebViewPages\":{$pages_json}"
fi
awk -v runs="$runs" -v lb="$load_before" -v la="$load_after" -v cpu="$WEBKIT_SKIA_ENABLE_CPU_RENDERING" \
    -v flat="$WEBKIT_DISABLE_COMPOSITING_MODE" -v program="$program_json" -v bare="$bare_json" \
    -v ratio="$(ratio program)" -v pages="$pages_json" 'BEGIN {
  printf "{\"runs\":%d,\"load\":[%s,%s],", runs, lb, la
  printf "\"renderer\":{\"WEBKIT_SKIA_ENABLE_CPU_RENDERING\":\"%s\",\"WEBKIT_DISABLE_COMPOSITING_MODE\":\"%s\"},", cpu, flat
  printf "\"program\":%s,\"bareWebView\":%s,\"ratio\":%s%s}\n", program, bare, ratio, pages
}' >&"${json_fd:-1}"
