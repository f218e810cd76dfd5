#!/usr/bin/env bash
# Runs a Windows program that shows windows: on an X server of its own (xvfb-run picks a
# free display) with a Wine session of its own, in a copy of the test prefix, whose virtual
# desktop (and so its taskbar and tray) lives on that display. The session ends with it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
base="${QUILLIMAR_WINEPREFIX:-$here/../build/wineprefix}"
export WINEPREFIX="${QUILLIMAR_GUI_WINEPREFIX:-$base-gui}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
[[ -f "$base/.quillimar-fonts-3" ]] || QUILLIMAR_WINEPREFIX="$base" bash "$here/wine-prefix.sh"
if [[ ! -f "$WINEPREFIX/.quillimar-fonts-3" ]]; then
  rm -rf "$WINEPREFIX"
  # The base prefix's server writes its registry out when it ends.
  WINEPREFIX="$base" wineserver -k 2>/dev/null || true
  cp -a "$base" "$WINEPREFIX"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  status=0
  wine "$@" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status' wine-gui "$@"
