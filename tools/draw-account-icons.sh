#!/usr/bin/env bash
# Draws the pictures of the account windows with ImageMagick: the user
# panel's default head picture and the referral dialog's gift. 64 x 64, so
# that they stay sharp at every DPI. The results are kept in skin/icon; run
# this again only to change them.
set -euo pipefail
icon=$(cd "$(dirname "$0")/../skin/icon" && pwd)
convert -size 64x64 xc:none -fill '#E8F0FF' -draw 'circle 32,32 32,0' \
  -fill '#8FB0FF' -draw 'circle 32,25 32,13' -draw 'ellipse 32,58 20,16 180,360' \
  -strip "png32:$icon/user_face.png"
convert -size 64x64 xc:none -fill '#FF7A45' -draw 'roundrectangle 10,26 54,56 4,4' \
  -fill '#FF9C6E' -draw 'roundrectangle 6,18 58,28 4,4' \
  -fill '#FFD666' -draw 'rectangle 28,18 36,56' \
  -fill none -stroke '#FFD666' -strokewidth 4 -draw 'ellipse 24,14 8,5 0,360' -draw 'ellipse 40,14 8,5 0,360' \
  -strip "png32:$icon/gift.png"
