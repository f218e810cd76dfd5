#!/usr/bin/env bash
# Draws the program's icon (two arrows passing on a blue tile) and writes it as an .ico in
# the ten sizes Windows asks for.
set -euo pipefail
out=$1
convert -size 256x256 xc:none \
  -fill '#1F6FD1' -draw 'roundrectangle 8,8 247,247 56,56' \
  -fill white -stroke none \
  -draw 'rectangle 52,82 168,110' -draw 'polygon 160,56 214,96 160,136' \
  -draw 'rectangle 88,146 204,174' -draw 'polygon 96,120 42,160 96,200' \
  -define icon:auto-resize=256,128,96,64,48,40,32,24,20,16 "$out"
