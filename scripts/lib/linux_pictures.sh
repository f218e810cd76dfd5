#!/usr/bin/env bash
# linux_pictures.sh OUT DRIVER SCENE...: inside an X session, plays the scenes on the Linux
# program's real windows with the scene driver, once per language, saving each picture as
# OUT/linux-SCENE-LANGUAGE.png and reading its QR code back; fails unless every picture was
# taken and every code read as its link.
set -euo pipefail
out=$1 driver=$2
shift 2
source "$(dirname "$0")/pictures.sh"
# The per-user runtime folder a desktop session gives its programs.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# A sanitizer build's driver: Qt keeps what it allocates until the process ends.
scenes_driver() { ASAN_OPTIONS=detect_leaks=0 "$driver" "$@"; }
codes_due=0
for name in "$@"; do [[ $name == qr-code ]] && codes_due=$((codes_due + 1)); done
for language in en ar ja hi ru; do
  take_pictures "$out" "$language" scenes_driver "$language" "$@"
  if ((driver_status != 0 || pictures != $# || codes_read != codes_due || wrong_codes != 0)); then
    echo "screenshots: Linux, $language: $pictures of $# pictures, $codes_read of $codes_due QR codes," \
      "$wrong_codes read wrong, driver status $driver_status" >&2
    exit 1
  fi
done
