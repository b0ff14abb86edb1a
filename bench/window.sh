# What the window benchmarks share (sourced, from the clone's root).

# Both the program and any window it is set against paint on one renderer: on
# the CPU with the engine's compositor off, as the program does without a GPU.
# A value already set wins, so WEBKIT_DISABLE_COMPOSITING_MODE=0 compares them
# composited.
export WEBKIT_SKIA_ENABLE_CPU_RENDERING=${WEBKIT_SKIA_ENABLE_CPU_RENDERING-1}
export WEBKIT_DISABLE_COMPOSITING_MODE=${WEBKIT_DISABLE_COMPOSITING_MODE-1}

# Without a display, runs SCRIPT ARGS... again under Xvfb and a private D-Bus
# session; returns when there is one. The session's services (the
# accessibility bus) print on standard output, so the script then writes its
# JSON to the descriptor $json_fd, which is the caller's standard output.
in_display_session() {
  [[ -n ${DISPLAY:-} ]] && return 0
  export json_fd=3
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24" bash "$@" 3>&1 1>&2
}

descendants() {  # a process and every process under it, one a line
  local p
  echo "$1"
  for p in $(pgrep -P "$1" || true); do descendants "$p"; done
}

# MEASURE (a function of one process id, printing a number) summed over a
# process and its descendants, as "ui web network other": the process itself,
# the engine's web and network processes (with their own helpers), anything
# else it started.
tree_sum() {
  local measure=$1 ui web=0 network=0 other=0 p n
  ui=$("$measure" "$2")
  for p in $(pgrep -P "$2" || true); do
    n=$(subtree_sum "$measure" "$p")
    case $(cat "/proc/$p/comm" 2>/dev/null) in
      WebKitWebProces) web=$((web + n)) ;;
      WebKitNetworkPr) network=$((network + n)) ;;
      *) other=$((other + n)) ;;
    esac
  done
  echo "$ui $web $network $other"
}
subtree_sum() {  # subtree_sum MEASURE PID: in all
  local total=0 p
  for p in $(descendants "$2"); do total=$((total + $("$1" "$p"))); done
  echo "$total"
}

# Processor time a process has used so far, user and system, in clock ticks;
# 0 once it is gone. (Its name may hold blanks: the fields are counted after it.)
ticks_of() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  read -r -a fields <<< "${stat##*) }"
  echo $((fields[11] + fields[12]))
}
