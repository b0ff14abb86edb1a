#!/usr/bin/env bash
# Runs a program on the desktop's display or, when there is none, on a
# private Xvfb (a virtual screen, no window manager) with a D-Bus session of
# its own when there is none either. However this script is stopped (Ctrl-C,
# a closed terminal's SIGHUP, SIGTERM, the program's own end), it ends the
# program as "Quit" does, then what it started, and exits with the program's
# code.
#   run-with-display.sh PROGRAM [ARGUMENT...]
set -uo pipefail
program=$1
shift
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$program" "$@"
fi

dir=$(mktemp -d)
app='' code=0 started=()
end_all() {
  trap '' HUP INT TERM  # a closing terminal may send more while this runs
  if [[ -n $app ]]; then
    kill -TERM "$app" 2>/dev/null
    wait "$app"  # its code, also when a signal ended it first
    code=$?
    app=''
  fi
  ((${#started[@]})) && kill -TERM "${started[@]}" 2>/dev/null
  wait
  rm -rf "$dir"
}
trap 'end_all; exit "$code"' HUP INT TERM
trap end_all EXIT

# The daemons run in sessions of their own (setsid), so a terminal's SIGHUP
# (which resets an X server) and Ctrl-C reach only this script and the
# program; they and the program also end if this script is killed outright
# (--pdeathsig).
up() {  # up PID COMMAND...: whether the daemon PID answers COMMAND, within 30 s
  local pid=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# the first free display; another start may take it first, then the next
export XAUTHORITY=$dir/Xauthority NO_AT_BRIDGE=1
display=99
for _ in $(seq 20); do
  while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
  export DISPLAY=:$display
  touch "$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$(mcookie)"
  setsid setpriv --pdeathsig TERM Xvfb "$DISPLAY" -auth "$XAUTHORITY" -screen 0 1400x900x24 -nolisten tcp \
    2>"$dir/xvfb.log" &
  xvfb=$!
  started+=("$xvfb")
  up "$xvfb" xdpyinfo >/dev/null 2>&1 && break
  kill "$xvfb" 2>/dev/null
  xvfb=''
  display=$((display + 1))
done
if [[ -z $xvfb ]]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
  setsid setpriv --pdeathsig TERM dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$dir/bus" 2>"$dir/dbus.log" &
  started+=($!)
  if ! up "${started[-1]}" test -s "$dir/bus"; then
    echo "The D-Bus session did not start:" >&2
    cat "$dir/dbus.log" >&2
    exit 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$dir/bus")
  export DBUS_SESSION_BUS_ADDRESS
fi
echo "No display: running $(basename "$program") under Xvfb on $DISPLAY."
setpriv --pdeathsig TERM "$program" "$@" &
app=$!
wait "$app"
code=$?
app=''
exit "$code"
