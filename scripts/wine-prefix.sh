#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, and starts a persistent wineserver
# (otherwise every test waits for the server to linger). Stop it with 'wineserver -k'.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${QUILLIMAR_WINEPREFIX:-$here/../build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

if [[ ! -f "$WINEPREFIX/.quillimar-ready" ]]; then
  echo "wine: making the prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  wineserver -w
  touch "$WINEPREFIX/.quillimar-ready"
fi
wineserver -p </dev/null >/dev/null 2>&1
# Start Wine's own services now: started by the first test they would inherit ctest's
# output pipe and keep it open after the test ends.
wine cmd /c exit </dev/null >/dev/null 2>&1
