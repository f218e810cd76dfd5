#!/usr/bin/env bash
# Draws the program's icon into a hicolor icon theme folder: a PNG at each SIZE and the
# scalable SVG, all named NAME.
#   make_icons.sh THEME_FOLDER NAME SIZE...
set -euo pipefail
theme=$1 name=$2
shift 2
source "$(dirname "$0")/../../src/desktop/resources/icon_drawing.sh"
mapfile -t drawing < <(icon_drawing_options)
for size in "$@"; do
  mkdir -p "$theme/${size}x$size/apps"
  # No time stamps, so the same sources make the same package.
  convert "${drawing[@]}" -resize "${size}x$size" -define png:exclude-chunks=date,time \
    "PNG32:$theme/${size}x$size/apps/$name.png"
done
mkdir -p "$theme/scalable/apps"
icon_svg >"$theme/scalable/apps/$name.svg"
