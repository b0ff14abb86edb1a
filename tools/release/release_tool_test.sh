#!/usr/bin/env bash
# The release steps of the README, end to end with a throw-away key pair.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# A plain key: an encrypted one costs 1 GiB of scrypt per use (the unit tests cover it).
"$tool" keygen --public-key keldra.pub --secret-key keldra.key > keygen.out
grep -q '^KELDRA_UPDATER_PUBKEY=' keygen.out
[[ $(stat -c %a keldra.key) == 600 ]]
if "$tool" keygen --public-key keldra.pub --secret-key keldra.key 2>/dev/null; then
  echo "keygen replaced an existing secret key" >&2; exit 1
fi
printf 'new program\n' > keldra
if "$tool" sign --secret-key keldra.key keldra 2>/dev/null; then
  echo "a signature without a release version was made" >&2; exit 1
fi
"$tool" sign --secret-key keldra.key --version 0.33.0 --platform linux-x86_64 keldra
"$tool" verify --public-key keldra.pub keldra | grep -q $'version:0.33.0\tplatform:linux-x86_64'
if "$tool" feed --version 0.34.0 --url https://releases.example.invalid/keldra-0.34.0 \
  --signature keldra.minisig --output wrong.json 2>/dev/null; then
  echo "a feed entry named another version than its signature" >&2; exit 1
fi
"$tool" feed --version 0.33.0 --url https://releases.example.invalid/keldra-0.33.0 \
  --signature keldra.minisig --notes "Fixes" --output latest.json
grep -q '"linux-x86_64"' latest.json
grep -q '"version": "0.33.0"' latest.json
# The files are minisign's own: each side verifies the other's signatures,
# and the tool signs with a key minisign made.
minisign -Vq -p keldra.pub -m keldra
minisign -G -W -p other.pub -s other.key > /dev/null
minisign -S -s other.key -m keldra -x other.minisig -t "trusted by minisign" > /dev/null
"$tool" verify --public-key other.pub --signature other.minisig keldra | grep -q "trusted by minisign"
"$tool" sign --secret-key other.key --version 0.33.0 --output by-tool.minisig keldra
minisign -Vq -p other.pub -m keldra -x by-tool.minisig
minisign -S -s keldra.key -m keldra -x by-minisign.minisig > /dev/null
"$tool" verify --public-key keldra.pub --signature by-minisign.minisig keldra > /dev/null
printf 'tampered\n' > keldra
if "$tool" verify --public-key keldra.pub keldra 2>/dev/null; then
  echo "a tampered artefact verified" >&2; exit 1
fi
if "$tool" feed --version 0.33.0 --url http://releases.example.invalid/k --signature keldra.minisig \
  --output bad.json 2>/dev/null; then
  echo "an http artefact address was accepted" >&2; exit 1
fi
echo "release tool: 1 passed, 0 failed"
