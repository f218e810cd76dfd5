#!/usr/bin/env bash
# Pictures for the picture-reading test, drawn by tools that are not ours: a code link as a
# PNG and a JPEG (the link itself in link.txt), a picture without a code, a cut-off PNG, an empty file and a PNG of
# 20,000 x 20,000 pixels.
set -euo pipefail
out=$1 link=$2 convert=$3
mkdir -p "$out"
printf '%s' "$link" >"$out/link.txt"
qrencode -o "$out/code.png" -s 8 -m 4 "$link"
"$convert" "$out/code.png" -quality 90 "$out/code.jpg"
"$convert" -size 320x240 xc:white -fill black -draw "circle 160,120 160,40" "$out/no_code.png"
head -c "$(($(stat -c %s "$out/code.png") / 2))" "$out/code.png" >"$out/truncated.png"
: >"$out/empty.png"
python3 "$(dirname "$0")/make_huge_png.py" "$out/huge.png" 20000
