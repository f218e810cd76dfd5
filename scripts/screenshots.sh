#!/usr/bin/env bash
# Builds the scene driver and saves PNG screenshots of the Windows program's real windows
# under build/screenshots/, each cropped to its window and named SCENE-LANGUAGE-DPI.png:
# Home idle, Home connected with two files queued, the tray menu, the progress window while
# sending and at "Done.", the Settings screen opened by the language button, in English, Arabic,
# Japanese, Hindi and Russian, at 96 and 144 DPI; the QR code and Scan screens in their states
# (failures too), the Settings screen with each update state and the Messages screen, in
# English and Arabic. The QR code in each qr-code picture must read, with zbarimg, as the exact
# code link the scene gave; the script fails when it does not.
# Then, from the real program meeting the scripted phone (the phone test, held at its moments):
# live-home-connected, live-progress-sending, live-progress-done and live-arrived, and
# live-qr-code (the code "Show code" shows over the stand-in Wi-Fi Direct network, which must
# read as the link the phone read from the screen), in English and Arabic at 96 DPI.
# Last, the Linux desktop program's real Qt windows, named linux-SCENE-LANGUAGE.png: Home idle
# and connected, the tray menu, the progress window while sending and at "Done.", the QR code
# (read back the same way), Scan and Settings screens and the Messages screen, in English,
# Arabic, Japanese, Hindi and Russian. And the Linux program itself against a NetworkManager
# stand-in: linux-live-qr-hosting (its hotspot's code, read back), linux-live-qr-no-ap-mode and
# linux-live-qr-not-allowed, in English.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="$root/build/screenshots"
cmake --preset windows >/dev/null
cmake --build --preset windows --target scenes quillimar_program standin_wlanapi standin_wifi_direct \
  test_win_program_meets_phone
bash scripts/wine-prefix.sh
rm -rf "$out"
mkdir -p "$out"
export QUILLIMAR_GUI_WINEPREFIX="$root/build/wineprefix-shots"
bash scripts/wine-gui.sh cmd /c exit >/dev/null 2>&1  # makes the prefix
driver="$root/build/windows/tests/win/scenes/scenes.exe"
scenes=(home-idle home-connected tray-menu progress-sending progress-done settings-language)
screens=(qr-code qr-code-typed qr-firewall qr-code-failed scan-no-camera scan-typing scan-join-failed scan-joining
  settings-default settings-update-available settings-downloading settings-check-failed messages)

# One X server and Wine session per DPI; the driver once per language, playing every scene
# and waiting while each picture is taken.
shoot='
  dpi=$1 out=$2 driver=$3
  shift 3
  source "$pictures_lib"
  scenes_driver() { timeout 300 wine "$driver" "$@" 2>/dev/null; }
  read -r -a screens <<<"$screen_scenes"
  use_dpi "$dpi"
  wineserver -k 2>/dev/null || true
  for language in en ar ja hi ru; do
    use_script_fonts "$language"
    played=("$@")
    [[ $language == en || $language == ar ]] && played+=("${screens[@]}")
    take_pictures "$out" "$language-$dpi" scenes_driver "$language" "${played[@]}"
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

export screen_scenes="${screens[*]}" pictures_lib="$root/scripts/lib/pictures.sh"
for dpi in 96 144; do
  WINEPREFIX="$QUILLIMAR_GUI_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    xvfb-run -a -s "-screen 0 1920x1200x24" bash -c "$shoot" shoot "$dpi" "$out" "$driver" "${scenes[@]}"
done

# The real program meeting the scripted phone, held at moments of the run for their pictures:
# Home connected, the progress window mid-batch and at "Done.", the balloon of what arrived, and
# the QR code screen with the code the phone joins by.
live='
  language=$1 out=$2 test=$3 program=$4
  source "$pictures_lib"
  use_dpi 96
  use_script_fonts "$language"
  wineserver -k 2>/dev/null || true
  take_pictures "$out" "$language-96" wine "$test" "$program" --gtest_brief=1 \
    --gtest_filter="*TakesItsBatch*:*ShowsItsCode*" --language="$language" --pictures
  ((driver_status == 0 && pictures == 5 && codes_read == 1 && wrong_codes == 0))'
phone="$root/build/windows/tests/win/phone"
for language in en ar; do
  QUILLIMAR_WINEPREFIX="$QUILLIMAR_GUI_WINEPREFIX" bash tests/win/phone/run_with_phone_network.sh scripts \
    "$phone" bash -c "$live" live "$language" "$out" "$phone/test_win_program_meets_phone.exe" \
    "$root/build/windows/src/cli/Quillimar.exe"
done

# The Linux program's windows, on one X server without a window manager, from the native debug
# build (scripts/test.sh has just built it).
cmake --preset debug >/dev/null
cmake --build --preset debug --target linux_scenes quillimar_desktop_program
linux_scenes=(home-idle home-connected tray-menu progress-sending progress-done qr-code scan-no-camera settings-default
  messages)
xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/lib/linux_pictures.sh "$out" \
  "$root/build/debug/tests/linux/scenes/linux_scenes" "${linux_scenes[@]}"
linux_made=$(find "$out" -name 'linux-*.png' | wc -l)
if ((linux_made != 5 * ${#linux_scenes[@]})); then
  echo "screenshots: $linux_made pictures of the Linux program, not $((5 * ${#linux_scenes[@]}))" >&2
  exit 1
fi
echo "screenshots: $linux_made pictures of the Linux program"
ASAN_OPTIONS=detect_leaks=0 bash tests/linux/qt/networkmanager_screens.sh \
  "$root/build/debug/src/linux/qt/quillimar-desktop" tests/linux/os/networkmanager_stand_in.py "$out" 2>&1 |
  grep -v 'fd limit'
