#!/usr/bin/env bash
# quillimar-desktop against a NetworkManager stand-in on a private bus, on an X server of its
# own: "Show code" makes a hotspot whose QR code reads back as this computer's network; an
# adapter that can't make a network and a refusal by polkit put their sentences on the QR code
# screen; Cancel and quitting take the hotspot down, and no connection of ours is left in the
# stand-in; a hotspot that a killed copy left up is taken down by the next copy.
# Each state's picture is saved as OUT/linux-live-STATE-en.png.
# Usage: networkmanager_screens.sh PROGRAM STAND_IN OUT (the stand-in runs on Debian's python,
# which has python3-dbusmock)
set -euo pipefail
program=$(realpath "$1") stand_in=$(realpath "$2") out=$3
if [[ ${QUILLIMAR_INSIDE_SESSION:-} != yes ]]; then
  mkdir -p "$out"
  export QUILLIMAR_INSIDE_SESSION=yes
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$program" "$stand_in" "$(realpath "$out")"
fi

work=$(mktemp -d)
stand_in_pid='' program_pid=''
stop() {
  local pid
  for pid in $program_pid $stand_in_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  program_pid='' stand_in_pid=''
}
trap 'stop; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  cat "$work"/home/.local/share/Quillimar/*log.txt 2>/dev/null || true
  exit 1
}
nm_call() {
  dbus-send --session --print-reply --dest=org.freedesktop.NetworkManager "$@" 2>/dev/null
}
connections() {
  nm_call /org/freedesktop/NetworkManager/Settings org.freedesktop.NetworkManager.Settings.ListConnections |
    grep -c 'object path' || true
}
# wait_for COMMAND...: until it succeeds, for up to 20 s.
wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
connections_are() { [[ $(connections) == "$1" ]]; }
logged() { grep -qE "$1" "$work"/home/.local/share/Quillimar/*log.txt 2>/dev/null; }

# start_program STATE: the program on the stand-in, its window in $window.
start_program() {
  HOME=$work/home XDG_RUNTIME_DIR=$work/home/run DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS \
    "$program" >>"$work/program.out" 2>&1 &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name Quillimar | head -1)
  [[ -n $window ]] || fail "$1: no window"
  wait_for logged "Wi-Fi adapter" || fail "$1: no adapter line"
}

# shows STATE PARAMETERS LOG_LINE: the stand-in with those parameters and the program, which
# is asked to show a code; the picture is taken once LOG_LINE is in its log.
shows() {
  local state=$1 parameters=$2 line=$3
  rm -rf "$work/home" && mkdir -p "$work/home/run" && chmod 700 "$work/home/run"
  /usr/bin/python3 -m dbusmock --session --template "$stand_in" --parameters "$parameters" >"$work/stand-in.log" 2>&1 &
  stand_in_pid=$!
  wait_for connections_are 1 || fail "$state: the stand-in did not come up"
  start_program "$state"
  xdotool windowfocus --sync "$window" key space  # Home's first button: Show code
  wait_for logged "$line" || fail "$state: the log never said /$line/"
  sleep 0.5  # painted
  picture=$out/linux-live-$state-en.png
  import -window "$window" "$picture"
  echo "screenshots: $picture"
}

shows qr-hosting '{}' 'code shown, waiting for a phone'
link=$(zbarimg --quiet --raw -Sdisable -Sqrcode.enable "$picture" 2>/dev/null || true)
[[ $link == *"s=DIRECT-"*"-Quillimar"* && $link == *"&pc=1"* ]] || fail "the QR code reads as \"$link\""
[[ $(connections) == 2 ]] || fail "the hotspot's connection is not in the stand-in"
xdotool windowfocus --sync "$window" key Escape  # Cancel
wait_for connections_are 1 || fail "Cancel left the hotspot's connection behind"
# Quitting (the session ends) while the hotspot is up takes it down too.
xdotool windowfocus --sync "$window" key space
wait_for connections_are 2 || fail "Show code again made no hotspot"
kill -TERM "$program_pid"
wait "$program_pid" || fail "the program did not end well on SIGTERM"
program_pid=''
[[ $(connections) == 1 ]] || fail "quitting left the hotspot's connection behind"
# A copy killed while its hotspot is up leaves it up; the next copy takes it down as it starts.
start_program killed
xdotool windowfocus --sync "$window" key space
wait_for connections_are 2 || fail "Show code after a restart made no hotspot"
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=''
[[ $(connections) == 2 ]] || fail "the killed copy's hotspot is not left in the stand-in"
start_program after-killed
wait_for logged 'an earlier run left ".*" up on wlp2s0; taken down' || fail "the next copy left the hotspot up"
wait_for connections_are 1 || fail "the next copy left the killed copy's connection behind"
stop

shows qr-no-ap-mode '{"capabilities": 1855}' "QR PROBLEM: This computer's Wi-Fi adapter can't make a network of its own"
[[ $(connections) == 1 ]] || fail "a failed hotspot left its connection behind"
stop

shows qr-not-allowed '{"refuse": true}' "QR PROBLEM: Quillimar isn't allowed to change the Wi-Fi settings"
[[ $(connections) == 1 ]] || fail "a refused hotspot left a connection behind"
stop
echo "every state as expected"
