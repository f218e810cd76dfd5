#!/usr/bin/env bash
# Builds the Windows program and saves PNG screenshots of its real windows under
# build/screenshots/: the Home screen as it starts, in English, Arabic, Japanese, Hindi and
# Russian, at 96 and 144 DPI.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="$root/build/screenshots"
cmake --preset windows >/dev/null
cmake --build --preset windows --target quillimar_program
bash scripts/wine-prefix.sh
mkdir -p "$out"
export QUILLIMAR_GUI_WINEPREFIX="$root/build/wineprefix-shots"
bash scripts/wine-gui.sh cmd /c exit >/dev/null 2>&1  # makes the prefix
data="$(echo "$QUILLIMAR_GUI_WINEPREFIX"/drive_c/users/*/AppData/Local)/Quillimar"
mkdir -p "$data"

# One run: the DPI, then the program, then the desktop's picture once Home is up.
shoot='
  wine reg add "HKCU\Control Panel\Desktop" /v LogPixels /t REG_DWORD /d "$0" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wine "$2" >/dev/null 2>&1 &
  sleep 14
  import -window root "$1"
  wineserver -k 2>/dev/null || true
  wait || true'

for dpi in 96 144; do
  for language in en ar ja hi ru; do
    printf '{"language":"%s","welcomed":true}' "$language" >"$data/settings.json"
    shot="$out/home-idle-$language-$dpi.png"
    WINEPREFIX="$QUILLIMAR_GUI_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      xvfb-run -a -s "-screen 0 1280x800x24" bash -c "$shoot" "$dpi" "$shot" "$root/build/windows/src/cli/Quillimar.exe"
    echo "screenshots: $shot"
  done
done
