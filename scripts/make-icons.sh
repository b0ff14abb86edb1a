#!/usr/bin/env bash
# Draws the program's icon (a light-blue five-pointed star with a ring at its
# centre on a dark rounded square) and writes the bundle icons and the 32x32
# RGBA pixels the program carries into icons/.
#   make-icons.sh            regenerate icons/
#   make-icons.sh --check    regenerate into a temp folder; fail if icons/ differs
# The output is byte-for-byte reproducible: no dates or other metadata go in.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-write}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $mode in
  write) out=icons; mkdir -p "$out" ;;
  --check) out=$work/out; mkdir "$out" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

# One thread, so nothing depends on how work is split between cores.
export MAGICK_THREAD_LIMIT=1
png_opts=(-strip -define png:exclude-chunks=all +set date:create +set date:modify)

dark='#101c2e'
star='#8fd3ff'
size=1024
# Star points: outer radius 0.4 of the side, inner radius for a regular star;
# the centre sits a little low so the star's outline is centred on the square.
points=$(awk -v S=$size 'BEGIN {
  pi = atan2(0, -1); cx = S / 2; cy = S * 0.535; R = S * 0.40; r = R * 0.381966
  for (i = 0; i < 10; i++) {
    a = -pi / 2 + i * pi / 5; rr = (i % 2 == 0) ? R : r
    printf "%.2f,%.2f ", cx + rr * cos(a), cy + rr * sin(a)
  }
}')
ring_y=$(awk -v S=$size 'BEGIN { printf "%.2f", S * 0.535 }')
ring_edge=$(awk -v S=$size 'BEGIN { printf "%.2f", S * 0.535 + S * 0.105 }')

convert -size ${size}x${size} xc:none \
  -fill "$dark" -draw "roundrectangle 24,24 999,999 200,200" \
  -fill "$star" -draw "polygon $points" \
  -fill none -stroke "$dark" -strokewidth 40 -draw "circle 512,$ring_y 512,$ring_edge" \
  "${png_opts[@]}" "PNG32:$work/master.png"

scaled() {  # scaled SIZE FILE
  convert "$work/master.png" -resize "$1x$1" "${png_opts[@]}" "PNG32:$2"
}

# The theme sizes the window, tray and menu entry use (256 is 128x128@2x.png).
theme_sizes=(16 22 24 32 48 64 128)
for s in "${theme_sizes[@]}"; do scaled "$s" "$out/${s}x${s}.png"; done
scaled 256 "$out/128x128@2x.png"

ico_sizes=(16 24 32 48 64 256)
ico_inputs=()
for s in "${ico_sizes[@]}"; do scaled "$s" "$work/ico-$s.png"; ico_inputs+=("$work/ico-$s.png"); done
convert "${ico_inputs[@]}" -strip "ICO:$out/icon.ico"

# icon.icns: "icns" + total length, then per entry a type code, its length
# (header included) and a PNG, all lengths big-endian.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
icns_entries=(icp4:16 icp5:32 icp6:64 ic07:128 ic08:256 ic09:512 ic10:1024)
body=$work/icns-body
: > "$body"
for e in "${icns_entries[@]}"; do
  type=${e%%:*} s=${e##*:}
  scaled "$s" "$work/icns-$s.png"
  len=$(($(stat -c %s "$work/icns-$s.png") + 8))
  { printf '%s' "$type"; be32 $len; cat "$work/icns-$s.png"; } >> "$body"
done
{ printf 'icns'; be32 $(($(stat -c %s "$body") + 8)); cat "$body"; } > "$out/icon.icns"

# The window and tray icon: 32x32 RGBA, 8 bits a channel, rows from the top.
convert "$out/32x32.png" -depth 8 "RGBA:$out/32x32.rgba"
[[ $(stat -c %s "$out/32x32.rgba") -eq 4096 ]] || { echo "32x32.rgba is not 4096 bytes" >&2; exit 1; }

if [[ $mode == --check ]]; then
  status=0
  files=(128x128@2x.png icon.icns icon.ico 32x32.rgba)
  for s in "${theme_sizes[@]}"; do files+=("${s}x${s}.png"); done
  for f in "${files[@]}"; do
    cmp -s "$out/$f" "icons/$f" || { echo "icons/$f differs from what scripts/make-icons.sh draws" >&2; status=1; }
  done
  exit $status
fi
