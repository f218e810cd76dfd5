#!/usr/bin/env bash
# Builds the scene driver and saves PNG screenshots of the Windows program's real windows
# under build/screenshots/, each cropped to its window and named SCENE-LANGUAGE-DPI.png:
# Home idle, Home connected with two files queued, the tray menu, the progress window while
# sending and at "Done.", the Settings screen opened by the language button, in English, Arabic,
# Japanese, Hindi and Russian, at 96 and 144 DPI; the QR code and Scan screens in their states
# (failures too), the Settings screen with each update state and the Messages screen, in
# English and Arabic. The QR code in each qr-code picture must read, with zbarimg, as the exact
# code link the scene gave; the script fails when it does not.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="$root/build/screenshots"
cmake --preset windows >/dev/null
cmake --build --preset windows --target scenes
bash scripts/wine-prefix.sh
rm -rf "$out"
mkdir -p "$out"
export QUILLIMAR_GUI_WINEPREFIX="$root/build/wineprefix-shots"
bash scripts/wine-gui.sh cmd /c exit >/dev/null 2>&1  # makes the prefix
driver="$root/build/windows/tests/win/scenes/scenes.exe"
scenes=(home-idle home-connected tray-menu progress-sending progress-done settings-language)
screens=(qr-code qr-code-typed qr-firewall qr-code-failed scan-no-camera scan-typing scan-join-failed scan-joining
  settings-default settings-update-available settings-downloading settings-check-failed messages)

# A LOGFONTW (face, pixel height) as reg takes a REG_BINARY value.
logfont() {
  local face=$1 height=$2 hex i
  hex=$(printf '%08x' $(((1 << 32) - height)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')
  hex+=000000000000000000000000 hex+=90010000 hex+=00000001 hex+=00000000  # weight 400, any charset
  for ((i = 0; i < 32; i++)); do
    if ((i < ${#face})); then hex+=$(printf '%02x00' "'${face:i:1}"); else hex+=0000; fi
  done
  echo "$hex"
}

# Windows draws a menu's or a caption's letters that its font lacks from a font of their
# script; Wine draws them from that font alone: here the menu and caption font is that
# script's face.
script_face() {
  case $1 in
    ja) echo "Yu Gothic UI" ;;
    hi) echo "Nirmala UI" ;;
    *) echo Tahoma ;;
  esac
}

# One X server and Wine session per DPI; the driver once per language, playing every scene
# and waiting while each picture is taken. The message font has Windows' own size (9 pt;
# Wine's smaller default draws wider than it measures).
shoot='
  dpi=$1 out=$2 driver=$3
  shift 3
  read -r -a screens <<<"$screen_scenes"
  metrics="HKCU\Control Panel\Desktop\WindowMetrics"
  wine reg add "HKCU\Control Panel\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  # The desktop is 1280 x 800 in 96-DPI units at every DPI, so that a window as tall as the
  # Scan screen fits on it whole at 144 DPI too.
  desktop="$((1280 * dpi / 96))x$((800 * dpi / 96))"
  wine reg add "HKCU\Software\Wine\Explorer\Desktops" /v Default /d "$desktop" /f >/dev/null 2>&1
  wine reg add "$metrics" /v MessageFont /t REG_BINARY /d "$message_font" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  for language in en ar ja hi ru; do
    script_font=script_font_$language
    for font in MenuFont CaptionFont SmCaptionFont; do
      wine reg add "$metrics" /v "$font" /t REG_BINARY /d "${!script_font}" /f >/dev/null 2>&1
    done
    played=("$@")
    [[ $language == en || $language == ar ]] && played+=("${screens[@]}")
    coproc scene_driver { timeout 300 wine "$driver" "$language" "${played[@]}" 2>/dev/null; }
    pid=$scene_driver_PID
    exec {from}<&"${scene_driver[0]}" {to}>&"${scene_driver[1]}"
    pictures=0 wrong_codes=0 codes_read=0
    declare -A code_links=()
    while read -r word name x y width height <&"$from"; do
      if [[ $word == code ]]; then
        code_links[$name]=${x%$'\''\r'\''}
        continue
      fi
      [[ $word == picture ]] || continue
      height=${height%$'\''\r'\''}
      file="$out/$name-$language-$dpi.png"
      if ((width > 0 && height > 0)); then
        import -window root -crop "${width}x${height}+${x}+${y}" +repage "$file"
        echo "screenshots: $file"
        pictures=$((pictures + 1))
        if [[ -n ${code_links[$name]:-} ]]; then
          codes_read=$((codes_read + 1))
          read_link=$(zbarimg --quiet --raw -Sdisable -Sqrcode.enable "$file" 2>/dev/null || true)
          if [[ $read_link != "${code_links[$name]}" ]]; then
            echo "screenshots: the QR code in $file reads as \"$read_link\", not \"${code_links[$name]}\"" >&2
            wrong_codes=$((wrong_codes + 1))
          fi
        fi
      else
        echo "screenshots: no window for $name in $language at $dpi DPI" >&2
      fi
      echo next >&"$to"
    done
    exec {from}<&- {to}>&-
    wait "$pid" || true
    # The driver names the link of every picture with a code; the qr-code scene has one.
    codes_due=0
    for name in "${played[@]}"; do [[ $name == qr-code ]] && codes_due=$((codes_due + 1)); done
    if ((codes_read != codes_due)); then
      echo "screenshots: $codes_read of $codes_due QR codes in $language at $dpi DPI had a link to read" >&2
      wrong_codes=$((wrong_codes + 1))
    fi
    (( pictures == ${#played[@]} && wrong_codes == 0 )) || { wineserver -k 2>/dev/null; exit 1; }
  done
  wineserver -k 2>/dev/null || true'

# Heights at 96 DPI: Wine scales them to the DPI.
export screen_scenes="${screens[*]}"
export message_font script_font_en script_font_ar script_font_ja script_font_hi script_font_ru
message_font=$(logfont Tahoma 12)
for language in en ar ja hi ru; do
  printf -v "script_font_$language" '%s' "$(logfont "$(script_face "$language")" 12)"
done
for dpi in 96 144; do
  WINEPREFIX="$QUILLIMAR_GUI_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    xvfb-run -a -s "-screen 0 1920x1200x24" bash -c "$shoot" shoot "$dpi" "$out" "$driver" "${scenes[@]}"
done
