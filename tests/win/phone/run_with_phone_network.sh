#!/usr/bin/env bash
# Runs the phone test in a Wine prefix of its own, inside a network namespace of its own:
#   run_with_phone_network.sh SCRIPTS_FOLDER STAND_INS_FOLDER COMMAND...
# The namespace's loopback carries the phone's network: this PC's address 10.1.2.3 and the
# phone's 10.1.2.1, which is also the gateway of the default route, so Wine's own IP Helper
# shows the phone as the gateway, as Windows does on a phone's network. The stand-in Native
# Wifi library takes the place of Wine's in this prefix's system folder (Wine then loads it
# for every program of this prefix; Quillimar.exe is also told to take it first, an
# application's DLL override); every other prefix keeps Wine's own. The stand-in Wi-Fi Direct
# runtime classes are registered in this prefix alone.
set -euo pipefail
scripts=$(realpath "$1") standins=$(realpath "$2") here=$(dirname "$(realpath "$0")")
shift 2
base="${QUILLIMAR_WINEPREFIX:-$scripts/../build/wineprefix}"
[[ -f "$base/.quillimar-fonts-3" ]] || QUILLIMAR_WINEPREFIX="$base" bash "$scripts/wine-prefix.sh"
export WINEPREFIX="$base-phone" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [[ ! -f "$WINEPREFIX/.quillimar-fonts-3" ]]; then
  rm -rf "$WINEPREFIX"
  WINEPREFIX="$base" wineserver -k 2>/dev/null || true  # its registry is written out when it ends
  cp -a "$base" "$WINEPREFIX"
fi
wine reg import "Z:$here/standins/wifi_direct.reg" >/dev/null
# Wine's services must start inside the namespace, where they see its addresses.
wineserver -k 2>/dev/null || true
cp "$standins/wlanapi.dll" "$standins/standin_wifi_direct.dll" "$WINEPREFIX/drive_c/windows/system32/"

if ! unshare -n true 2>/dev/null; then
  echo "the phone test needs a network namespace of its own (unshare -n), which this machine refuses" >&2
  exit 1
fi
exec unshare -n bash -c '
  set -e
  ip link set lo up
  ip addr del 127.0.0.1/8 dev lo  # back last, so that Windows names 10.1.2.3 first, as this PC
  ip addr add 10.1.2.3/32 dev lo
  ip route add default via 10.1.2.1 dev lo onlink
  ip addr add 10.1.2.1/32 dev lo  # only after the route: the kernel takes no local address as a gateway
  ip addr add 127.0.0.1/8 dev lo scope global  # a host-scope address would go first again
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
    wine reg add \"HKCU\\Software\\Wine\\AppDefaults\\Quillimar.exe\\DllOverrides\" /v wlanapi /d native,builtin /f >/dev/null
    status=0
    \"\$@\" || status=\$?
    wineserver -k 2>/dev/null || true
    exit \$status" phone-test "$@"' phone-network "$@"
