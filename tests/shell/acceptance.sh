#!/usr/bin/env bash
# Acceptance of the desktop shell: runs the real program under Xvfb and a
# private D-Bus session with a fake tray host.
#   acceptance.sh <keldra binary> <shell_probe binary> <artifact folder>
# Run it as: dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24" acceptance.sh ...
set -uo pipefail
app=$1 probe=$2 artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data \
       XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1
# No outside host is reached: every outside address goes to a closed loopback
# port, through the test build's web view proxy or the system proxy setting
# that the release build's web view and HTTPS client read.
refused=http://127.0.0.1:9
export KELDRA_TEST_WEB_PROXY=$refused http_proxy=$refused https_proxy=$refused all_proxy=$refused \
       no_proxy=localhost,127.0.0.1,::1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

passed=0 failed=0
check() {  # check "what" command...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
windows() { "$probe" windows Keldra; }
mapped_count() { windows | grep -c '"mapped":true'; }
wait_for() {  # wait_for seconds command...
  local until=$((SECONDS + $1)); shift
  while ((SECONDS < until)); do "$@" && return 0; sleep 0.2; done
  return 1
}
one_mapped() { [[ $(mapped_count) == 1 ]]; }
none_mapped() { [[ $(mapped_count) == 0 ]]; }
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
exit_code_of() { wait "$1"; echo $?; }

"$probe" watch "$work/items" & pids+=($!)
watcher_up() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}
wait_for 30 watcher_up

# --- a normal start, its first frames watched from the window's creation
"$probe" first-frames Keldra "$artifacts" > "$work/frames" & pids+=($!)
watching() { grep -q ready "$work/frames"; }
wait_for 30 watching
"$app" & first=$!; pids+=($first)
# The limits are generous: a wait ends as soon as its state is there.
check "the window appears" wait_for 60 one_mapped
info=$(windows | head -1)
check "1100x760 with a 860x620 minimum" grep -q '"width":1100,"height":760,"minWidth":860,"minHeight":620' <<<"$info"
check "an icon list from 16 to 256 px" \
  grep -q '"icons":\["16x16","22x22","24x24","32x32","48x48","64x64","128x128","256x256"\]' <<<"$info"
check "its window class is the app id, as the menu entry says" \
  grep -q '"class":"app.keldra.Keldra/app.keldra.Keldra"' <<<"$info"
# a blank window has a handful of colours, the drawn page many
drawn() {
  import -window root "$artifacts/shell-window.png" 2>/dev/null &&
    (($(identify -format %k "$artifacts/shell-window.png") > 100))
}
check "the page is drawn (screenshot)" wait_for 60 drawn
frames_seen() { grep -q '"frames"' "$work/frames"; }
check "its first frames were seen up to the painted page" wait_for 60 frames_seen
light=$(grep -o '"light":[0-9.]*' "$work/frames" | cut -d: -f2 | awk '$1 > 0.25' | wc -l)
check "none of them is light (GTK's grey, the web engine's white)" test "$light" = 0
# --- a second start hands over and ends with 0
timeout 60 "$app"; rc=$?
check "the second start hands over and exits 0" test "$rc" = 0
check "the first window is still the only one" test "$(windows | wc -l)" = 1

# --- close hides, the process lives on
"$probe" close Keldra
check "a close request hides the window" wait_for 30 none_mapped
check "the process lives on" alive "$first"

# --- information options answer without a window or a hand-over (which would show it)
version=$(timeout 60 "$app" --version); rc=$?
check "--version prints the version and exits 0" test "$rc:$version" = "0:Keldra 0.32.1"
help=$(timeout 60 "$app" --help); rc=$?
check "--help lists the options and exits 0" bash -c '[[ $0 == 0 && $1 == *--hidden* && $1 == *--version* ]]' "$rc" "$help"
timeout 60 "$app" --no-such-option 2> "$work/refused"; rc=$?
check "an unknown option is refused with 2 and a message" bash -c '[[ $0 == 2 ]] && grep -q -- --no-such-option "$1"' "$rc" "$work/refused"
check "none of them showed the hidden window" none_mapped

# --- the tray item
check "the tray item registered" wait_for 30 test -s "$work/items"
item=$(head -1 "$work/items")
title=$(gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Title 2>&1)
check "its title is Keldra" grep -q "'Keldra'" <<<"$title"
tooltip=$(gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip 2>&1)
check "its tooltip names it and says what it is" grep -q "'Keldra', 'Star Citizen news" <<<"$tooltip"
icons=$("$probe" tray-icons "$item")
check "its pixmaps are 16 to 64 px, each whole" \
  grep -q '"pixmaps":\["16x16","22x22","24x24","32x32","48x48","64x64"\],"complete":true' <<<"$icons"
check "no icon name while the icon is not installed" grep -q '"iconName":""' <<<"$icons"
layout=$(gdbus call --session --dest "$item" --object-path /MenuBar \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' 2>&1)
labels=$(grep -o "'label': <'[^']*'>" <<<"$layout" | sed "s/'label': <'\(.*\)'>/\1/" | paste -sd '|')
check "the menu is Open Keldra, Refresh now, Quit" test "$labels" = "Open Keldra|Refresh now|Quit"
ids=($(grep -o "<([0-9]*, {'label'" <<<"$layout" | grep -o '[0-9][0-9]*'))
click() { gdbus call --session --dest "$item" --object-path /MenuBar \
  --method com.canonical.dbusmenu.Event "$1" clicked '<0>' 0 >/dev/null; }

click "${ids[0]}"
check "Open Keldra shows the window" wait_for 30 one_mapped
"$probe" close Keldra; wait_for 30 none_mapped
gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
  --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
check "Activate shows the window" wait_for 30 one_mapped
"$probe" key Keldra ctrl+w
check "Ctrl+W hides the window, as its close button does" wait_for 30 none_mapped
check "the process lives on after Ctrl+W" alive "$first"
gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
  --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
check "Activate shows it again" wait_for 30 one_mapped
click "${ids[1]}"
check "Refresh now keeps the program running" alive "$first"
click "${ids[2]}"
check "Quit ends the program" wait_for 30 gone "$first"
check "with exit code 0" test "$(exit_code_of "$first")" = 0

# --- a hidden start, with the icon installed for the desktop this time
for size in 16 32 48; do
  mkdir -p "$XDG_DATA_HOME/icons/hicolor/${size}x${size}/apps"
  cp "$(dirname "$0")/../../icons/${size}x${size}.png" "$XDG_DATA_HOME/icons/hicolor/${size}x${size}/apps/app.keldra.Keldra.png"
done
items_before=$(wc -l < "$work/items")
"$app" --hidden & hidden=$!; pids+=($hidden)
items_more() { test "$(wc -l < "$work/items")" -gt "$items_before"; }
check "the hidden start registers its tray item" wait_for 60 items_more
check "--hidden shows no window" none_mapped
check "--hidden keeps running" alive "$hidden"
icons=$("$probe" tray-icons "$(tail -1 "$work/items")")
check "an installed icon is named by the app id" grep -q '"iconName":"app.keldra.Keldra"' <<<"$icons"
timeout 60 "$app"
check "a second start shows it" wait_for 30 one_mapped
kill "$hidden"
check "SIGTERM ends it as Quit does" wait_for 30 gone "$hidden"
check "with exit code 0" test "$(exit_code_of "$hidden")" = 0

# --- the window's Ctrl+Q, and the SIGHUP of a terminal that closed
"$app" & keyed=$!; pids+=($keyed)
check "a window to type in shows" wait_for 60 one_mapped
"$probe" key Keldra ctrl+q
check "Ctrl+Q ends the program as Quit does" wait_for 30 gone "$keyed"
kill -KILL "$keyed" 2>/dev/null  # so a failure here leaves no window to later checks
check "with exit code 0" test "$(exit_code_of "$keyed")" = 0
items_before=$(wc -l < "$work/items")
"$app" --hidden & hung=$!; pids+=($hung)
check "a hidden start to hang up on registers its tray item" wait_for 60 items_more
kill -HUP "$hung"
check "SIGHUP ends it as Quit does" wait_for 30 gone "$hung"
kill -KILL "$hung" 2>/dev/null
check "with exit code 0" test "$(exit_code_of "$hung")" = 0

# --- a data folder that cannot be created
touch "$work/not-a-folder"
XDG_DATA_HOME=$work/not-a-folder timeout 60 "$app" > "$work/fail.log" 2>&1; rc=$?
check "an unusable data folder ends with 101" test "$rc" = 101
check "and shows no window" none_mapped

# --- started where there is no display, it says so
no_display() {  # no_display TEXT [NAME=VALUE...]: ends with 101 saying TEXT
  local text=$1; shift
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" timeout 60 "$app" 2> "$work/no-display"
  local rc=$?
  [[ $rc == 101 ]] && grep -qF "$text" "$work/no-display"
}
check "with none named: that no display was found, exit code 101" \
  no_display "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"
check "with one named that is not there: that one, exit code 101" \
  no_display "no display found: DISPLAY=:9999 cannot be opened" DISPLAY=:9999

echo "$passed passed, $failed failed"
((failed == 0))
