#!/usr/bin/env bash
# Draws the pictures of the main window's skins with ImageMagick: the
# caption's icons, the home page's cards, the tool tabs, the brush's undo
# buttons, the colour swatches' marks, the background rows' marks and the
# four login-button strips. Icons are 64 x 64 so that they stay sharp at
# every DPI; the login strips are three 28 x 28 cells (normal, hot,
# pushed) side by side, as the login button's images cut them. The results
# are kept in skin/icon, skin/control, skin/button and app/res (the
# program's icon); run this again only to change them.
set -euo pipefail
skin=$(cd "$(dirname "$0")/../skin" && pwd)
icon=$skin/icon
mkdir -p "$skin/button" "$skin/control"
ink='#3B4049'
blue='#2F6BFF'
line=(-fill none -stroke "$ink" -strokewidth 5 -draw 'stroke-linecap round' -draw 'stroke-linejoin round')
thin=(-fill none -stroke "$ink" -strokewidth 6 -draw 'stroke-linecap round' -draw 'stroke-linejoin round')
blank=(-size 64x64 xc:none)
save() { convert "$@"; }

# --- caption -----------------------------------------------------------------
# The logo, drawn at 256 pixels: the caption's icon and the program's icon
# (app/res/Snipvera.ico, icon resource 205) are made from it.
logo=$(mktemp --suffix=.png)
trap 'rm -f "$logo"' EXIT
save -size 256x256 xc:none -fill "$blue" -draw 'roundrectangle 8,8 247,247 56,56' \
  -fill white -draw 'circle 128,100 128,56' -draw 'ellipse 128,240 84,72 180,360' \
  -strip "png32:$logo"
convert "$logo" -resize 64x64 -strip "png32:$icon/logo.png"
convert "$logo" -define icon:auto-resize=256,48,32,24,16 "$skin/../app/res/Snipvera.ico"
save "${blank[@]}" "${thin[@]}" -draw 'line 12,18 52,18' -draw 'line 12,32 52,32' -draw 'line 12,46 52,46' \
  -strip "png32:$icon/caption_menu.png"
save "${blank[@]}" "${thin[@]}" -draw 'line 12,34 52,34' -strip "png32:$icon/caption_min.png"
save "${blank[@]}" "${thin[@]}" -draw 'roundrectangle 13,13 51,51 4,4' -strip "png32:$icon/caption_max.png"
save "${blank[@]}" "${thin[@]}" -draw 'roundrectangle 12,22 42,52 4,4' -draw 'polyline 22,12 52,12 52,42' \
  -strip "png32:$icon/caption_restore.png"
save "${blank[@]}" "${thin[@]}" -draw 'line 15,15 49,49' -draw 'line 49,15 15,49' -strip "png32:$icon/caption_close.png"
save "${blank[@]}" "${thin[@]}" -draw 'arc 10,10 54,54 180,360' -draw 'line 10,32 10,40' -draw 'line 54,32 54,40' \
  -fill "$ink" -draw 'roundrectangle 6,30 18,48 4,4' -draw 'roundrectangle 46,30 58,48 4,4' \
  -fill none -draw 'polyline 52,48 52,54 38,56' -strip "png32:$icon/caption_kefu.png"
save "${blank[@]}" "${thin[@]}" -draw 'roundrectangle 10,10 28,28 4,4' -draw 'roundrectangle 36,10 54,28 4,4' \
  -draw 'roundrectangle 10,36 28,54 4,4' -draw 'roundrectangle 36,36 54,54 4,4' -strip "png32:$icon/caption_toolbox.png"
save -size 10x6 xc:none -fill none -stroke '#8F959E' -strokewidth 1.5 -draw 'polyline 1,1 5,5 9,1' \
  -strip "png32:$icon/arrow.png"
save "${blank[@]}" "${thin[@]}" -draw 'polyline 38,14 20,32 38,50' -strip "png32:$icon/back.png"

# --- home page cards -----------------------------------------------------------
person() {  # x offset, fill
  echo "-fill $2 -stroke none -draw 'circle $(($1 + 32)),22 $(($1 + 32)),10' -draw 'ellipse $(($1 + 32)),60 22,20 180,360'"
}
eval save "${blank[@]}" "$(person 0 "'$blue'")" -strip "png32:$icon/home_portrait.png"
save "${blank[@]}" -fill "$blue" -stroke none -draw 'roundrectangle 10,20 54,58 6,6' \
  -fill none -stroke "$blue" -strokewidth 5 -draw 'arc 20,6 44,34 180,360' \
  -stroke white -strokewidth 4 -draw 'arc 22,28 42,44 0,180' -strip "png32:$icon/home_goods.png"
save "${blank[@]}" -fill "$blue" -stroke none -draw 'roundrectangle 4,12 60,52 6,6' \
  -fill white -draw 'circle 21,28 21,21' -draw 'ellipse 21,46 11,9 180,360' \
  -draw 'roundrectangle 36,24 52,28 2,2' -draw 'roundrectangle 36,34 52,38 2,2' -draw 'roundrectangle 36,44 48,48 2,2' \
  -strip "png32:$icon/home_card.png"
eval save "${blank[@]}" "$(person -10 "'#A9C2FF'")" "$(person 8 "'$blue'")" -strip "png32:$icon/home_portrait_batch.png"
save "${blank[@]}" -fill '#A9C2FF' -stroke none -draw 'roundrectangle 20,8 58,42 5,5' \
  -fill "$blue" -draw 'roundrectangle 6,22 44,58 5,5' \
  -fill none -stroke white -strokewidth 4 -draw 'arc 15,30 35,46 0,180' -strip "png32:$icon/home_goods_batch.png"

# --- tool tabs and buttons -----------------------------------------------------------
# The tool tabs in the ink of an unselected tab and in blue for the selected one.
tabs() {  # colour, file suffix
  local pen=(-fill none -stroke "$1" -strokewidth 5 -draw 'stroke-linecap round' -draw 'stroke-linejoin round')
  save "${blank[@]}" "${pen[@]}" -draw 'circle 17,47 17,38' -draw 'circle 47,47 47,38' \
    -draw 'line 23,40 46,8' -draw 'line 41,40 18,8' -strip "png32:$icon/tab_cutout$2.png"
  save "${blank[@]}" -fill '#C9CDD4' -stroke none -draw 'roundrectangle 18,18 58,58 5,5' \
    "${pen[@]}" -fill white -draw 'roundrectangle 8,8 46,46 5,5' -strip "png32:$icon/tab_shadow$2.png"
  save "${blank[@]}" "${pen[@]}" -draw 'line 8,16 56,16' -draw 'line 8,32 56,32' -draw 'line 8,48 56,48' \
    -fill white -draw 'circle 22,16 22,9' -draw 'circle 42,32 42,25' -draw 'circle 18,48 18,41' \
    -strip "png32:$icon/tab_adjust$2.png"
  save "${blank[@]}" "${pen[@]}" -draw 'roundrectangle 6,10 58,54 5,5' -draw 'polyline 8,48 24,30 36,42 44,34 56,46' \
    -fill "$1" -draw 'circle 44,22 44,18' -strip "png32:$icon/tab_background$2.png"
  save "${blank[@]}" "${pen[@]}" -draw 'polyline 16,4 16,48 60,48' -draw 'polyline 4,16 48,16 48,60' \
    -strip "png32:$icon/tab_size$2.png"
}
tabs "$ink" ''
tabs "$blue" '_on'
save "${blank[@]}" "${line[@]}" -draw 'polyline 22,14 12,24 22,34' -draw 'line 12,24 38,24' \
  -draw 'arc 24,24 52,52 270,450' -draw 'line 38,52 24,52' -strip "png32:$icon/tool_undo.png"
convert "$icon/tool_undo.png" -flop -strip "png32:$icon/tool_redo.png"
save "${blank[@]}" "${line[@]}" -draw 'line 10,16 54,16' -draw 'polyline 24,16 24,8 40,8 40,16' \
  -draw 'line 15,16 18,56' -draw 'line 18,56 46,56' -draw 'line 46,56 49,16' \
  -draw 'line 27,26 27,46' -draw 'line 37,26 37,46' \
  -strip "png32:$icon/tool_clear.png"
# A colour wheel of six slices with a plus: pick any colour.
save "${blank[@]}" -stroke none \
  -fill '#FF4D4F' -draw 'path "M 32,32 L 32,4 A 28,28 0 0 1 56.2,18 Z"' \
  -fill '#FFB020' -draw 'path "M 32,32 L 56.2,18 A 28,28 0 0 1 56.2,46 Z"' \
  -fill '#34C759' -draw 'path "M 32,32 L 56.2,46 A 28,28 0 0 1 32,60 Z"' \
  -fill '#22B8CF' -draw 'path "M 32,32 L 32,60 A 28,28 0 0 1 7.8,46 Z"' \
  -fill "$blue" -draw 'path "M 32,32 L 7.8,46 A 28,28 0 0 1 7.8,18 Z"' \
  -fill '#A855F7' -draw 'path "M 32,32 L 7.8,18 A 28,28 0 0 1 32,4 Z"' \
  -fill white -draw 'circle 32,32 32,18' \
  -stroke "$ink" -strokewidth 4 -draw 'line 32,25 32,39' -draw 'line 25,32 39,32' \
  -strip "png32:$icon/color_pick.png"
save "${blank[@]}" -fill none -stroke '#8F959E' -strokewidth 4 -draw 'stroke-linecap round' \
  -draw 'line 32,16 32,48' -draw 'line 16,32 48,32' -strip "png32:$icon/add_picture.png"

# --- marks of swatches and rows ---------------------------------------------------------
save "${blank[@]}" -fill none -stroke "$blue" -strokewidth 5 -draw 'roundrectangle 3,3 60,60 12,12' \
  -stroke white -strokewidth 4 -draw 'roundrectangle 8,8 55,55 8,8' -strip "png32:$skin/control/swatch_on.png"
save "${blank[@]}" -fill white -stroke '#D0D3D6' -strokewidth 2 -draw 'roundrectangle 1,1 62,62 12,12' \
  -stroke '#F53F3F' -strokewidth 5 -draw 'line 14,50 50,14' -strip "png32:$skin/control/swatch_none.png"
save "${blank[@]}" -fill '#991F2329' -stroke none -draw 'circle 32,32 32,4' \
  -fill none -stroke white -strokewidth 5 -draw 'stroke-linecap round' -draw 'line 22,22 42,42' -draw 'line 42,22 22,42' \
  -strip "png32:$icon/item_close.png"
save "${blank[@]}" -fill "$blue" -stroke white -strokewidth 4 -draw 'circle 32,32 32,4' \
  -fill none -strokewidth 6 -draw 'stroke-linecap round' -draw 'stroke-linejoin round' -draw 'polyline 19,33 28,42 46,23' \
  -strip "png32:$icon/item_selected.png"

# --- login strips: 84 x 28, cells normal, hot, pushed ---------------------------------------
# cell <x> <ring or fill> <glyph colour> <filled>
strip() {
  local out=$1 base=$2 hot=$3 pushed=$4 glyph=$5 filled=$6
  local args=(-size 84x28 xc:none)
  local x colour
  for cell in 0 1 2; do
    x=$((cell * 28))
    colour=$base
    [ "$cell" = 1 ] && colour=$hot
    [ "$cell" = 2 ] && colour=$pushed
    if [ "$filled" = 1 ]; then
      args+=(-fill "$colour" -stroke none -draw "circle $((x + 14)),14 $((x + 14)),2")
      args+=(-fill "$glyph")
    else
      args+=(-fill none -stroke "$colour" -strokewidth 1.5 -draw "circle $((x + 14)),14 $((x + 14)),2.5")
      args+=(-stroke none -fill "$colour")
    fi
    args+=(-draw "circle $((x + 14)),11 $((x + 14)),7" -draw "path 'M $((x + 7)),21 A 7,6 0 0 1 $((x + 21)),21 Z'")
  done
  convert "${args[@]}" -strip "png32:$out"
}
strip "$skin/button/btn_login.png" '#8F959E' "$blue" '#1F56E0' white 0
strip "$skin/button/btn_login_qq.png" '#12B7F5' '#45C8F8' '#0E93C6' white 1
strip "$skin/button/btn_login_wechat.png" '#07C160' '#38CD80' '#069C4E' white 1
strip "$skin/button/btn_login_tel.png" "$blue" '#4D82FF' '#1F56E0' white 1
