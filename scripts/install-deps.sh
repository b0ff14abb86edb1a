#!/usr/bin/env bash
# Installs every system package Keldra needs to build, run and test.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libpcre2-dev nlohmann-json3-dev libyaml-cpp-dev libcurl4-openssl-dev libssl-dev zlib1g-dev libsodium-dev minisign libbrotli-dev libpng-dev
  libgtest-dev libgmock-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libdbusmenu-gtk3-dev libfontconfig-dev
  # the text font the font tests look for (the engine's own default on Debian)
  fonts-dejavu-core
  # the web view's video decoders (WebM/VP8 in the desktop tests)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth dbus-x11 x11-utils desktop-file-utils libglib2.0-bin libx11-dev libxtst-dev libxdamage-dev procps openssl webkit2gtk-driver chromium imagemagick
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  # node and npm may come from another source than Debian's packages
  if [[ $p == nodejs && -x "$(command -v node)" ]] || [[ $p == npm && -x "$(command -v npm)" ]]; then
    continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages need root: run this script as root (or with sudo)." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The page's npm packages, cached inside the clone. npm's own copy of the lock
# (node_modules/.package-lock.json) is not byte-equal to ours, so a successful
# `npm ci` leaves a copy of the lock it installed as the freshness stamp.
if [[ -f ui/package-lock.json ]]; then
  stamp=ui/node_modules/.keldra-installed-lock.json
  if [[ ! -f $stamp ]] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund --loglevel=error --cache "$PWD/../build/npm-cache")
    cp ui/package-lock.json "$stamp"
  fi
fi
