#!/usr/bin/env bash
# Installs the built program for the current user (no root): the program,
# its application-menu entry and its icons. `--uninstall` removes exactly
# what the last install wrote, and the login entry of "Launch at startup"
# when it starts the program removed here (one for another copy stays).
#   install.sh [--program PATH]     (default: build/release/src/lib/keldra)
#   install.sh --uninstall
set -euo pipefail
cd "$(dirname "$0")/.."

# One source for the names: config/app.json.
json_text() { sed -n "s/^  \"$1\": \"\(.*\)\",\{0,1\}$/\1/p" config/app.json | head -1; }
app_id=$(json_text identifier)
name=$(json_text productName)
comment=$(sed -n 's/^    "description": "\(.*\)",\{0,1\}$/\1/p' config/app.json | head -1)
[[ -n $app_id && -n $name ]] || { echo "config/app.json has no identifier or productName" >&2; exit 1; }

data=${XDG_DATA_HOME:-$HOME/.local/share}
lib=$HOME/.local/lib/keldra
manifest=$lib/installed-files

refresh_caches() {
  if [[ -d $data/applications ]] && command -v update-desktop-database >/dev/null; then update-desktop-database -q "$data/applications" || true; fi
  if command -v gtk-update-icon-cache >/dev/null && [[ -f $data/icons/hicolor/index.theme ]]; then
    gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
  fi
}

uninstall() {
  [[ -f $manifest ]] || { echo "Nothing to uninstall: $manifest is missing."; return 0; }
  # files first, then the folders the install made (deepest first), once empty
  local lines line i
  mapfile -t lines < "$manifest"
  rm -f -- "$manifest"
  for line in "${lines[@]}"; do
    if [[ $line == file:* ]]; then rm -f -- "${line#file:}"; fi
  done
  for ((i = ${#lines[@]} - 1; i >= 0; i--)); do
    line=${lines[i]}
    if [[ $line == dir:* ]]; then
      # the menu cache of a folder the install made goes with it
      if [[ ${line#dir:} == "$data/applications" ]]; then rm -f -- "$data/applications/mimeinfo.cache"; fi
      rmdir -- "${line#dir:}" 2>/dev/null || true
    fi
  done
  refresh_caches
  echo "Uninstalled $name."
}

# Exec= quoting of the Desktop Entry rules: reserved characters put the path
# in quotes, with " ` $ \ escaped inside, then the string escape of "\".
desktop_exec() {
  local path=$1
  if [[ $path == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]* ]]; then
    path=${path//\\/\\\\}; path=${path//\"/\\\"}; path=${path//\`/\\\`}; path=${path//\$/\\\$}
    path="\"$path\""
  fi
  printf '%s' "${path//\\/\\\\}"
}

# The login entry the program writes for "Launch at startup": left behind,
# every login would try to start a program that is gone. Only --uninstall
# removes it; an install over an earlier one keeps the user's choice.
remove_login_entry() {
  local config=${XDG_CONFIG_HOME:-}
  [[ $config == /* ]] || config=$HOME/.config
  local entry=$config/autostart/$app_id.desktop exec ours
  [[ -f $entry ]] || return 0
  exec=$(sed -n 's/^Exec=//p' "$entry" | head -1)
  ours=$(desktop_exec "$lib/keldra")
  if [[ $exec == "$ours" || $exec == "$ours "* ]]; then
    rm -f -- "$entry"
    echo "Removed the login entry $entry."
  fi
}

install_files() {
  local program=$1
  [[ -x $program ]] || { echo "No built program at $program: run bash scripts/build.sh release first." >&2; exit 1; }
  [[ $lib != *%* ]] || { echo "The install folder $lib contains %, which a menu entry can't start." >&2; exit 1; }
  if [[ -f $manifest ]]; then uninstall >/dev/null; fi
  local made=()
  make_dir() {  # records each folder it creates, outermost first
    local d=$1 missing=()
    while [[ ! -d $d ]]; do missing=("$d" "${missing[@]}"); d=$(dirname -- "$d"); done
    for d in "${missing[@]}"; do mkdir -- "$d"; made+=("$d"); done
  }
  make_dir "$lib"
  local files=()
  put() {  # put SOURCE TARGET MODE
    make_dir "$(dirname -- "$2")"
    install -m "$3" -- "$1" "$2.keldra-new" && mv -f -- "$2.keldra-new" "$2"
    files+=("$2")
  }
  put "$program" "$lib/keldra" 0755
  local size file
  for size in 16 22 24 32 48 64 128 256; do
    file=icons/${size}x${size}.png
    [[ $size == 256 ]] && file=icons/128x128@2x.png
    put "$file" "$data/icons/hicolor/${size}x${size}/apps/$app_id.png" 0644
  done
  local entry
  entry=$(mktemp)
  cat > "$entry" <<ENTRY
[Desktop Entry]
Type=Application
Name=$name
Comment=$comment
Exec=$(desktop_exec "$lib/keldra")
Icon=$app_id
Terminal=false
Categories=Game;
StartupNotify=true
StartupWMClass=$app_id
ENTRY
  put "$entry" "$data/applications/$app_id.desktop" 0644
  rm -f "$entry"
  {
    if ((${#made[@]})); then printf 'dir:%s\n' "${made[@]}"; fi
    printf 'file:%s\n' "${files[@]}"
  } > "$manifest"
  refresh_caches
  echo "Installed $name: $lib/keldra, with its menu entry and icons."
}

case ${1:-} in
  --uninstall) uninstall; remove_login_entry ;;
  --program) install_files "${2:?--program needs a path}" ;;
  "") install_files build/release/src/lib/keldra ;;
  *) echo "usage: $0 [--program PATH] | --uninstall" >&2; exit 2 ;;
esac
