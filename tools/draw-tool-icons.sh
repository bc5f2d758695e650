#!/usr/bin/env bash
# Draws the icons of the canvas's floating tool window (skin/dlg_tool.xml)
# with ImageMagick, 64 x 64 so that they stay sharp at every DPI: move (four
# arrows), zoom in, zoom out and fit (four corners). The results are kept in
# skin/icon; run this again only to change them.
set -euo pipefail
out=$(cd "$(dirname "$0")/../skin/icon" && pwd)
ink='#3B4049'
common=(-size 64x64 xc:none -fill none -stroke "$ink" -strokewidth 5 -draw 'stroke-linecap round' -draw 'stroke-linejoin round')

convert "${common[@]}" \
  -draw 'line 32,8 32,56' -draw 'line 8,32 56,32' \
  -draw 'polyline 24,16 32,8 40,16' -draw 'polyline 24,48 32,56 40,48' \
  -draw 'polyline 16,24 8,32 16,40' -draw 'polyline 48,24 56,32 48,40' \
  -strip "png32:$out/tool_move.png"

magnifier=(-draw 'circle 27,27 27,9' -draw 'line 40,40 55,55')
convert "${common[@]}" "${magnifier[@]}" -draw 'line 19,27 35,27' -draw 'line 27,19 27,35' \
  -strip "png32:$out/tool_zoomin.png"
convert "${common[@]}" "${magnifier[@]}" -draw 'line 19,27 35,27' \
  -strip "png32:$out/tool_zoomout.png"

convert "${common[@]}" \
  -draw 'polyline 8,22 8,8 22,8' -draw 'polyline 42,8 56,8 56,22' \
  -draw 'polyline 8,42 8,56 22,56' -draw 'polyline 42,56 56,56 56,42' \
  -draw 'roundrectangle 20,20 44,44 3,3' \
  -strip "png32:$out/tool_fit.png"
