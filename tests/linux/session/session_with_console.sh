#!/bin/bash
# The Linux desktop program and the console program on this machine, over loopback: the console
# shows a code, the desktop program is started with its link and connects; the console's batch
# (non-ASCII names, an empty file, a few MB) arrives in the desktop program's download folder; a
# second start of the desktop program hands two paths over to the running copy, which sends
# them to the console; SIGTERM, as at logout, ends the desktop program cleanly: the console
# sees it leave and ends, and no hand-over socket stays behind. Every file's SHA-256 is checked.
# The desktop program runs with a home, XDG folders and runtime folder of its own.
# Usage: session_with_console.sh DESKTOP_PROGRAM CONSOLE_PROGRAM
set -u
desktop_program=$(realpath "$1")
program=$(realpath "$2")
work=$(mktemp -d)
home=$work/desktop
log=$home/data/Quillimar/"Quillimar log.txt"
socket=$home/runtime/quillimar-desktop.socket
cleanup() {
  [ -n "${desktop_pid:-}" ] && kill "$desktop_pid" 2>/dev/null
  [ -n "${shower_pid:-}" ] && kill "$shower_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  echo "--- console (showing the code)"; grep -av '107m' "$work/a/out"; cat "$work/a/err"
  echo "--- desktop program's log"; cat "$log" 2>/dev/null
  echo "--- desktop program's output"; cat "$work/desktop.out" 2>/dev/null
  exit 1
}

# wait_for FILE PATTERN: until an extended regular expression matches a line of FILE.
wait_for() {
  for _ in $(seq 300); do
    grep -aqE "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# ended PID: until the process is gone.
ended() { timeout 20 tail --pid="$1" -f /dev/null; }

sums() { (cd "$1" && find . -type f -exec sha256sum {} + | sort -k2); }

# The desktop program as its user's session starts it, on no display and no bus of the machine's
# (so no NetworkManager: codes for this network), with the options its settings file gives: a
# download folder, no welcome, English.
mkdir -p "$home/config" "$home/data/Quillimar" "$home/runtime" "$home/Received" "$work/a" "$work/downloads"
chmod 700 "$home/runtime"
cat >"$home/data/Quillimar/settings.json" <<EOF
{
  "name": "Desk",
  "download_dir": "$home/Received",
  "open_folder_on_receive": false,
  "welcomed": true,
  "language": "en",
  "auto_update": false
}
EOF
# A plain command, not a function, so that a started copy's process id is the program's own.
desktop=(env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
  "$desktop_program")

# The console's batch, sent once the desktop program is connected.
batch=$work/batch
mkdir -p "$batch/Straße/日本語 メモ"
head -c 4000000 /dev/urandom >"$batch/Straße/big.bin"
echo "note" >"$batch/Straße/日本語 メモ/メモ.txt"
: >"$batch/Straße/日本語 メモ/zero.txt"
echo "Καλημέρα" >"$batch/Ελληνικά.txt"
show_options=(--send "$batch/Straße" "$batch/Ελληνικά.txt")
source "$(dirname "$0")/../../cli/show_code_in_background.sh"

# The link in the desktop program's own form, as the system hands a "quillimar:" link over.
"${desktop[@]}" "quillimar://qr?${code#*#}" >"$work/desktop.out" 2>&1 </dev/null &
desktop_pid=$!
wait_for "$log" 'QR CONNECTED to "' || fail "the desktop program did not connect"
wait_for "$log" 'Batch finished: 4 saved, 0 failed' || fail "the console's batch did not arrive"
sums "$batch" >"$work/sent.sums"
sums "$home/Received" >"$work/received.sums"
diff "$work/sent.sums" "$work/received.sums" || fail "the files the desktop program received differ"

# A second start, in another folder and with a relative path, hands its paths to the first.
back=$work/back
mkdir -p "$back/Ordner ünï"
head -c 2000000 /dev/urandom >"$back/Übergabe 手渡し.bin"
: >"$back/Ordner ünï/leer.txt"
(cd "$back" && exec "${desktop[@]}" "Übergabe 手渡し.bin" "$back/Ordner ünï" >"$work/second.out" 2>&1 </dev/null) &
second_pid=$!
ended "$second_pid" || fail "the second start did not end"
wait "$second_pid"; second_exit=$?
[ $second_exit -eq 0 ] || { cat "$work/second.out"; fail "the second start ended with $second_exit"; }
wait_for "$log" '"[^"]*" finished batch [0-9a-f]+: saved=2 failed=0 result=success' ||
  fail "the desktop program's batch was not finished"
wait_for "$work/a/err" '^Received 2 files' || fail "the console did not receive the batch"
sums "$back" >"$work/handed.sums"
sums "$work/downloads" >"$work/console.sums"
diff "$work/handed.sums" "$work/console.sums" || fail "the files the console received differ"

# The session ends: the desktop program says goodbye and ends within its quit deadline (or is
# stopped and fails); the console sees it leave and ends by itself.
kill -TERM "$desktop_pid"
ended "$desktop_pid" || fail "the desktop program did not end after SIGTERM"
wait "$desktop_pid"; desktop_exit=$?; desktop_pid=
ended "$shower_pid" || fail "the console did not end when the desktop program left"
wait "$shower_pid"; shower_exit=$?; shower_pid=
[ $desktop_exit -eq 0 ] || fail "the desktop program ended with $desktop_exit"
[ $shower_exit -eq 0 ] || fail "the console ended with $shower_exit"
grep -aqx 'The connection with Desk ended' "$work/a/out" || fail "the console did not say the desktop program left"
[ ! -e "$socket" ] || fail "the hand-over socket stayed behind"
for line in 'Quitting: TERM (the session is ending)' 'User disconnected; saying goodbye' 'Session with "'; do
  grep -aqF "$line" "$log" || fail "the desktop program's log lacks: $line"
done
echo "the batch crossed both ways ($(wc -l <"$work/sent.sums") and $(wc -l <"$work/handed.sums") files)"
