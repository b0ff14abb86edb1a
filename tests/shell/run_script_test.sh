#!/usr/bin/env bash
# scripts/run-with-display.sh without a display: however it is stopped, the
# program ends as "Quit" does (exit code 0) and nothing it started is left:
# a closed terminal (SIGHUP to the script's process group), Ctrl-C (SIGINT to
# the group) and SIGTERM to the script alone.
#   run_script_test.sh <run-with-display.sh> <keldra binary>
set -uo pipefail
script=$1 app=$2
work=$(mktemp -d)
leader=''
cleanup() {
  [[ -n $leader ]] && kill -KILL -- -"$leader" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data \
       XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
# no outside host is reached (see acceptance.sh)
refused=http://127.0.0.1:9
export KELDRA_TEST_WEB_PROXY=$refused http_proxy=$refused https_proxy=$refused all_proxy=$refused \
       no_proxy=localhost,127.0.0.1,::1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

passed=0 failed=0
check() {
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
wait_for() {  # wait_for seconds command...
  local until=$((SECONDS + $1)); shift
  while ((SECONDS < until)); do "$@" && return 0; sleep 0.2; done
  return 1
}
descendants() {  # every process below pid $1
  local child
  for child in $(ps -o pid= --ppid "$1"); do echo "$child"; descendants "$child"; done
}
program_pid() { ps -o pid=,comm= --ppid "$leader" | awk '$2 == "keldra" { print $1 }'; }
window_shown() {
  local pid env
  pid=$(program_pid)
  [[ -n $pid ]] || return 1
  env=$(tr '\0' '\n' < "/proc/$pid/environ" | grep -E '^(DISPLAY|XAUTHORITY)=') || return 1
  env $env xwininfo -name Keldra 2>/dev/null | grep -q IsViewable
}
all_gone() { local p; for p in "$@"; do kill -0 "$p" 2>/dev/null && return 1; done; return 0; }

for stop in "HUP group" "INT group" "TERM script"; do
  read -r signal whom <<<"$stop"
  # a session of its own, as a terminal gives the script
  setsid bash "$script" "$app" > "$work/out" 2>&1 &
  leader=$!
  check "$stop: the program's window shows on the script's own display" wait_for 120 window_shown
  started=($(descendants "$leader"))
  names=$(ps -o comm= -p "$(IFS=,; echo "${started[*]}")")
  check "$stop: it started Xvfb and a D-Bus session" bash -c 'grep -qx Xvfb <<<"$0" && grep -qx dbus-daemon <<<"$0"' "$names"
  if [[ $whom == group ]]; then kill -"$signal" -- -"$leader"; else kill -"$signal" "$leader"; fi
  wait "$leader"
  rc=$?
  check "SIG$signal to the $whom: the script ends with the program's 0" test "$rc" = 0
  check "SIG$signal to the $whom: nothing it started is left" wait_for 60 all_gone "${started[@]}"
  leader=''
  [[ $rc == 0 ]] || cat "$work/out"
done

echo "$passed passed, $failed failed"
((failed == 0))
