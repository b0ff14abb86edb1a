#!/usr/bin/env bash
# Installs what is missing and builds the program. The desktop program itself
# is not there yet: for now this builds the back end and its tools only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
echo "Built. The desktop window does not exist yet; try: build/release/bench/classify tests/fixtures/live-4.2-wine.log"
