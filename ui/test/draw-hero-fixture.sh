#!/usr/bin/env bash
# Draws the stand-in for the hero's picture that the fake-services server hands
# out in the browser tests (the real one lives on the publisher's media host).
set -euo pipefail
cd "$(dirname "$0")"
host=$(node -e 'console.log(require("../../config/services.json").publisherMedia.host)')
path=$(node -e 'const s=require("fs").readFileSync("../frame/StatusHero.tsx","utf8");console.log(/heroPicturePath = .(\/[^\x27]+)/.exec(s)[1])')
out=fixtures/hosts/$host$path
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A starfield: seeded noise thresholded into sparse points of two sizes.
convert -size 1600x520 xc:gray50 -seed 11 +noise Random -colorspace gray \
  -threshold 99.7% "$work/stars-small.png"
convert -size 400x130 xc:gray50 -seed 23 +noise Random -colorspace gray \
  -threshold 99.8% -filter point -resize 1600x520! -blur 0x1.6 -level 0,35% "$work/stars-big.png"

# Deep-space ground with a faint nebula band.
convert -size 1600x520 gradient:'#0a1724-#03060a' \
  \( -size 1600x520 xc:none -fill 'rgba(64,150,190,0.35)' -draw 'ellipse 820,300 700,90 0,360' -blur 0x60 \) \
  -composite "$work/ground.png"

# A planet at the right with a lit rim and a thin atmosphere glow.
convert -size 1600x520 xc:none \
  -fill 'rgba(118,212,238,0.28)' -draw 'circle 1290,470 1290,130' -blur 0x18 "$work/glow.png"
convert -size 1600x520 xc:none \
  \( -size 700x700 radial-gradient:'#3f7e92-#07121a' -distort SRT '0.9,0 -40' \) -geometry +940+120 -composite \
  \( -size 1600x520 xc:black -fill white -draw 'circle 1290,470 1290,150' \) \
  -alpha off -compose copy_opacity -composite "$work/planet.png"

convert "$work/ground.png" \
  "$work/stars-small.png" -compose screen -composite \
  "$work/stars-big.png" -compose screen -composite \
  "$work/glow.png" -compose over -composite \
  "$work/planet.png" -compose over -composite \
  -strip -quality 84 "$out"
echo "wrote $out"
