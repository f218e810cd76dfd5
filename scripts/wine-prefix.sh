#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, and starts a persistent wineserver
# (otherwise every test waits for the server to linger). Stop it with 'wineserver -k'.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${QUILLIMAR_WINEPREFIX:-$here/../build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
log="$WINEPREFIX.log"

make_prefix() {
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot --init
  wineserver -w
  wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  wineserver -w
  [[ -f "$WINEPREFIX/system.reg" ]]
}

if [[ ! -f "$WINEPREFIX/.quillimar-ready" ]]; then
  echo "wine: making the prefix in $WINEPREFIX"
  # A first start of Wine now and then fails for no reason of ours: try again once.
  if ! (make_prefix) >"$log" 2>&1; then
    echo "wine: the first try failed; trying again"
    wineserver -k 2>/dev/null || true
    if ! (make_prefix) >>"$log" 2>&1; then
      echo "wine: couldn't make the prefix; its log:" >&2
      tail -n 40 "$log" >&2
      exit 1
    fi
  fi
  touch "$WINEPREFIX/.quillimar-ready"
fi
# Fonts for the scripts Wine's own fonts lack (Arabic, Devanagari, Japanese, Thai, and the
# Vietnamese letters), under the names the program asks for and linked behind every face
# Windows draws its dialogs, captions and menus with, so that each language's own name shows.
add_script_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" key face
  cp /usr/share/fonts/truetype/noto/NotoSans{,Arabic,Devanagari,Thai}-{Regular,Bold}.ttf "$fonts/"
  cp /usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf "$fonts/"
  cp /usr/share/fonts/opentype/noto/NotoSansCJK-{Regular,Bold}.ttc "$fonts/"
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Yu Gothic UI' /d 'Noto Sans CJK JP' /f
  # Hindi texts hold Latin letters ("Quillimar™", "QR") that Wine draws from the Devanagari
  # face alone, without its font links: that face must have both.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Nirmala UI' /d 'Lohit Devanagari' /f
  key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for face in Tahoma 'Segoe UI' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif'; do
    wine reg add "$key" /v "$face" /t REG_MULTI_SZ /f \
      /d 'NotoSansArabic-Regular.ttf,Noto Sans Arabic\0NotoSansDevanagari-Regular.ttf,Noto Sans Devanagari\0NotoSansThai-Regular.ttf,Noto Sans Thai\0NotoSansCJK-Regular.ttc,Noto Sans CJK JP\0NotoSans-Regular.ttf,Noto Sans'
  done
}
if [[ ! -f "$WINEPREFIX/.quillimar-fonts-3" ]]; then
  (add_script_fonts) >>"$log" 2>&1
  touch "$WINEPREFIX/.quillimar-fonts-3"
fi
wineserver -p </dev/null >/dev/null 2>&1 || true
# Start Wine's own services now: started by the first test they would inherit ctest's
# output pipe and keep it open after the test ends.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
