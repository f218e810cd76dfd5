#!/usr/bin/env bash
# Quillimar.exe idle in the tray wakes at most once a second: Wine runs each of its threads as
# a Linux thread, whose context switches are counted over two lengths so start-up cancels out.
# idle_wakes.sh QUILLIMAR_EXE
set -euo pipefail
program=$1
root="$(cd "$(dirname "$0")/../../.." && pwd)"
base="${QUILLIMAR_WINEPREFIX:-$root/build/wineprefix}"
export QUILLIMAR_GUI_WINEPREFIX="$base-idle"

bash "$root/scripts/wine-gui.sh" "$program" >/dev/null 2>&1 &
session=$!
trap 'WINEPREFIX="$QUILLIMAR_GUI_WINEPREFIX" wineserver -k 2>/dev/null || true; wait "$session" 2>/dev/null || true' EXIT

# The program's process, once its engine thread runs.
pid=""
for _ in $(seq 600); do
  for candidate in $(pgrep -f 'Quillimar\.exe' || true); do
    [[ "$(cat "/proc/$candidate/comm" 2>/dev/null)" == Quillimar.exe ]] || continue
    grep -qx engine /proc/"$candidate"/task/*/comm 2>/dev/null && pid=$candidate
  done
  [[ -n "$pid" ]] && break
  sleep 0.1
done
[[ -n "$pid" ]] || { echo "Quillimar.exe did not start with its engine thread" >&2; exit 1; }

wakes() {
  cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
sleep 3
first=$(wakes)
sleep 5
second=$(wakes)
sleep 15
third=$(wakes)
kill -0 "$pid" 2>/dev/null || { echo "Quillimar.exe ended while idle" >&2; exit 1; }
echo "idle in the tray: $((second - first)) wakes in 5 s, $((third - second)) in the next 15 s"
if ((third - second > 15)); then
  echo "Quillimar.exe woke more than once a second while idle" >&2
  exit 1
fi
