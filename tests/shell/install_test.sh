#!/usr/bin/env bash
# scripts/install.sh in a temporary HOME (with a space in it, so the menu
# entry's Exec line needs quoting): the files appear, the entry validates,
# and --uninstall leaves the folder exactly as it was.
#   install_test.sh <keldra binary>
set -uo pipefail
program=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/a home" XDG_DATA_HOME=
unset XDG_DATA_HOME
mkdir -p "$HOME/.local/share/icons"   # a folder the user already had stays
mkdir -p "$HOME/.config/autostart"

passed=0 failed=0
check() {
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
listing() { (cd "$HOME" && find . | LC_ALL=C sort); }

before=$(listing)
bash "$root/scripts/install.sh" --program "$program" > "$work/out" 2>&1
check "install succeeds" test $? = 0
entry="$HOME/.local/share/applications/app.keldra.Keldra.desktop"
check "the program is installed" test -x "$HOME/.local/lib/keldra/keldra"
check "the menu entry is written" test -f "$entry"
check "it validates without a warning or hint" bash -c '[[ -z $(desktop-file-validate "$0" 2>&1) ]]' "$entry"
check "its Exec starts the installed program" \
  grep -qxF "Exec=\"$HOME/.local/lib/keldra/keldra\"" "$entry"
check "Name, Icon, categories, window class" bash -c \
  "grep -qx 'Name=Keldra' '$entry' && grep -qx 'Icon=app.keldra.Keldra' '$entry' &&
   grep -qx 'Categories=Game;' '$entry' && grep -qx 'StartupWMClass=app.keldra.Keldra' '$entry'"
for size in 16 22 24 32 48 64 128 256; do
  check "the ${size}px icon" test -s "$HOME/.local/share/icons/hicolor/${size}x${size}/apps/app.keldra.Keldra.png"
done
# "Launch at startup" on, as the program writes it for the installed copy
login="$HOME/.config/autostart/app.keldra.Keldra.desktop"
printf '[Desktop Entry]\nType=Application\nName=Keldra\nExec="%s" --hidden\n' "$HOME/.local/lib/keldra/keldra" > "$login"
bash "$root/scripts/install.sh" --program "$program" > "$work/out" 2>&1
check "a second install succeeds" test $? = 0
check "an install keeps the login entry" test -f "$login"
bash "$root/scripts/install.sh" --uninstall > "$work/out" 2>&1
check "uninstall succeeds" test $? = 0
check "uninstall removes the login entry that starts the removed program" test ! -e "$login"
check "uninstall leaves exactly what was there before" test "$(listing)" = "$before"
# an entry for another copy of the program stays
printf '[Desktop Entry]\nType=Application\nName=Keldra\nExec=/opt/keldra/keldra --hidden\n' > "$login"
bash "$root/scripts/install.sh" --program "$program" > "$work/out" 2>&1
bash "$root/scripts/install.sh" --uninstall > "$work/out" 2>&1
check "uninstall keeps a login entry for another copy" grep -qx 'Exec=/opt/keldra/keldra --hidden' "$login"
rm -f -- "$login"
bash "$root/scripts/install.sh" --uninstall > "$work/out" 2>&1
check "uninstall with nothing installed is not an error" test $? = 0

echo "$passed passed, $failed failed"
((failed == 0))
