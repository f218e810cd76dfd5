#!/usr/bin/env bash
# Draws the program's icon and writes it as an .ico in the ten sizes Windows asks for.
set -euo pipefail
out=$1
source "$(dirname "$0")/../../desktop/resources/icon_drawing.sh"
mapfile -t drawing < <(icon_drawing_options)
convert "${drawing[@]}" -define icon:auto-resize=256,128,96,64,48,40,32,24,20,16 "$out"
