#!/usr/bin/env bash
# Draws the page footer's "Made by the Community" badge with ImageMagick:
# ui/frame/public/made-by-community.png, 156 px square (shown at 78 px).
# Run again after changing it; the output is byte-for-byte repeatable.
set -euo pipefail
cd "$(dirname "$0")/.."
out=ui/frame/public/made-by-community.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Everything is drawn at 4x (624 px) and scaled down for smooth edges.
cyan='#76d4ee' deep='#2b6f85' ground='#0b1620'

# The ground: a dark disc with a bright rim and a thin inner ring.
convert -size 624x624 xc:none \
  -fill "$ground" -stroke "$cyan" -strokewidth 14 -draw 'circle 312,312 312,12' \
  -fill none -stroke "$deep" -strokewidth 6 -draw 'circle 312,312 312,136' \
  "$work/ground.png"

# The lettering: one line bent into a full circle between the rim and the ring.
convert -background none -font DejaVu-Sans-Bold -pointsize 60 -fill "$cyan" \
  label:' MADE BY THE COMMUNITY  •  FAN PROJECT  • ' \
  -virtual-pixel transparent -distort Arc '360 62 278 198' \
  -gravity center -background none -extent 624x624 "$work/lettering.png"

# Three people, the one in the middle in front, cut off flat at the chest.
convert -size 624x624 xc:none \
  -fill "$deep" -draw 'circle 228,272 228,234' -draw 'ellipse 228,380 70,64 0,360' \
  -fill "$deep" -draw 'circle 396,272 396,234' -draw 'ellipse 396,380 70,64 0,360' \
  -fill "$ground" -draw 'circle 312,256 312,198' -draw 'ellipse 312,386 104,94 0,360' \
  -fill "$cyan" -draw 'circle 312,256 312,206' -draw 'ellipse 312,388 92,84 0,360' \
  \( +clone -alpha extract -fill black -draw 'rectangle 0,420 624,624' \) \
  -alpha off -compose copy_opacity -composite "$work/people.png"

convert "$work/ground.png" "$work/lettering.png" -composite "$work/people.png" -composite \
  -fill "$cyan" -draw 'roundrectangle 206,428 418,438 5,5' \
  -resize 156x156 -depth 8 -strip -define png:exclude-chunks=date,time,tEXt,zTXt "$out"
echo "wrote $out"
