#!/usr/bin/env bash
# Configures and builds one build tree: build.sh release | sanitize [TARGET...]
# (every target when none is named). CMAKE_BUILD_PARALLEL_LEVEL=N limits the jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
targets=("${@:2}")
case $kind in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # the sanitizer tree reuses the release tree's SQLite download
  # the test tree also lets WebDriver drive the window
  sanitize) flags=(-DCMAKE_BUILD_TYPE=Debug -DKELDRA_SANITIZE=ON -DKELDRA_AUTOMATION=ON)
            amalgamation=$PWD/build/release/_deps/sqlite-npm/package/deps/sqlite3
            [[ -f $amalgamation/sqlite3.c ]] && flags+=(-DSQLITE_AMALGAMATION_DIR="$amalgamation") ;;
  *) echo "usage: $0 release|sanitize" >&2; exit 2 ;;
esac
# The page first: the program embeds the built page folder.
if [[ $kind == release && -x ui/node_modules/.bin/vite ]]; then
  (cd ui && node_modules/.bin/vite build --logLevel warn)
fi
cmake -S . -B "build/$kind" -G Ninja "${flags[@]}" >/dev/null
cmake --build "build/$kind" ${targets[@]+--target "${targets[@]}"}
