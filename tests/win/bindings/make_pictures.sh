#!/usr/bin/env bash
# Pictures for the picture-reading test, drawn by tools that are not ours: a code link as a
# PNG and a JPEG (the link itself in link.txt), the same code shown by a phone in dark mode
# (light on dark, turned, soft and noisy) and small in a camera frame (two pixels a module),
# a picture without a code, a cut-off PNG, an empty file and a PNG of 20,000 x 20,000 pixels.
set -euo pipefail
out=$1 link=$2 convert=$3
mkdir -p "$out"
printf '%s' "$link" >"$out/link.txt"
qrencode -o "$out/code.png" -s 8 -m 4 "$link"
"$convert" "$out/code.png" -quality 90 "$out/code.jpg"
qrencode -o "$out/code-4.png" -s 4 -m 4 "$link"
qrencode -o "$out/code-2.png" -s 2 -m 4 "$link"
"$convert" -size 1280x720 xc:'#383838' \
  \( "$out/code-4.png" -negate -bordercolor '#151515' -border 40 -background '#303030' -rotate 17 -blur 0x1 \) \
  -gravity center -geometry +120-40 -composite -attenuate 0.4 +noise Gaussian -depth 8 "$out/dark_mode.png"
"$convert" -size 1280x720 xc:'#9a9a90' \( "$out/code-2.png" -background '#9a9a90' -rotate 6 \) \
  -gravity center -geometry -200+60 -composite -blur 0x0.7 -attenuate 0.3 +noise Gaussian -quality 85 \
  "$out/small_code.jpg"
rm "$out/code-4.png" "$out/code-2.png"
"$convert" -size 320x240 xc:white -fill black -draw "circle 160,120 160,40" "$out/no_code.png"
head -c "$(($(stat -c %s "$out/code.png") / 2))" "$out/code.png" >"$out/truncated.png"
: >"$out/empty.png"
python3 "$(dirname "$0")/make_huge_png.py" "$out/huge.png" 20000
