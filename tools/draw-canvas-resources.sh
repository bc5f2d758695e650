#!/usr/bin/env bash
# Draws the canvas's two picture resources with ImageMagick: the 16 x 16
# transparency checker (PNG 221) and the 128 x 128 loading animation
# (GIF 222, twelve frames of a turning arc). The results are kept in
# app/res; run this again only to change them.
set -euo pipefail
out=$(cd "$(dirname "$0")/../app/res" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 16x16 xc:white -fill '#DCDCDC' \
  -draw 'rectangle 0,0 7,7' -draw 'rectangle 8,8 15,15' \
  -strip "png32:$out/checker.png"

# Each frame: a light ring with a blue arc of 100 degrees, turned 30 degrees
# further than the frame before. The arc is the blue ring cut by a wedge.
for i in $(seq 0 11); do
  wedge=$(awk -v i="$i" 'BEGIN { pi = atan2(0, -1); printf "64,64";
    for (k = 0; k <= 20; ++k) { a = (i * 30 - 90 + k * 5) * pi / 180; printf " %.2f,%.2f", 64 + 80 * cos(a), 64 + 80 * sin(a) } }')
  convert -size 128x128 xc:none -fill none -strokewidth 10 -stroke '#2F6BFF' -draw 'circle 64,64 64,24' \
    \( -size 128x128 xc:none -fill white -stroke none -draw "polygon $wedge" \) -compose DstIn -composite \
    \( -size 128x128 xc:none -fill none -strokewidth 10 -stroke '#E3E8F5' -draw 'circle 64,64 64,24' \) \
    +swap -compose Over -composite "$work/frame$(printf %02d "$i").png"
done
convert -background none +dither -delay 8 -loop 0 -dispose background "$work"/frame*.png -strip "$out/loading.gif"
