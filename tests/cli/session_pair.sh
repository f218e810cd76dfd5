#!/bin/bash
# Two console programs on this machine: one shows a code, the other uses it (the link, or
# the typed code), both reach "connected", then the user of the code ends with Ctrl-C.
# Usage: session_pair.sh PROGRAM link|typed
set -u
program=$1
form=$2
work=$(mktemp -d)
trap 'kill $shower_pid $user_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b"

HOME=$work/a XDG_DATA_HOME=$work/a XDG_CONFIG_HOME=$work/a "$program" --language en show-code >"$work/a/out" 2>&1 &
shower_pid=$!
for _ in $(seq 100); do
  grep -aq '^Waiting for the other device' "$work/a/out" && break
  sleep 0.1
done
if [ "$form" = typed ]; then
  code=$(grep -aE '^[A-Z0-9]{4}-[A-Z0-9]{4}$' "$work/a/out" | head -1)
  [ -n "$code" ] || { echo "SKIP: no typed-code port was free"; exit 0; }
else
  code=$(grep -a '^https://' "$work/a/out" | head -1)
fi
[ -n "$code" ] || { echo "no code shown:"; cat "$work/a/out"; exit 1; }

HOME=$work/b XDG_DATA_HOME=$work/b XDG_CONFIG_HOME=$work/b "$program" --language en use-code "$code" >"$work/b/out" 2>&1 &
user_pid=$!
for _ in $(seq 200); do
  ! grep -aiE 'tray|wi-?fi|phone' "$work/a/out" "$work/b/out" &&
  grep -aq '^Connected to' "$work/a/out" && grep -aq '^Connected to' "$work/b/out" && break
  sleep 0.1
done
kill -INT $user_pid
wait $user_pid; user_exit=$?
wait $shower_pid; shower_exit=$?
echo "--- showing side (exit $shower_exit)"; grep -av '107m' "$work/a/out"
echo "--- using side (exit $user_exit)"; cat "$work/b/out"
! grep -aiE 'tray|wi-?fi|phone' "$work/a/out" "$work/b/out" &&
  grep -aq '^Connected to' "$work/a/out" && grep -aq '^Connected to' "$work/b/out" &&
  grep -aq '^You disconnected' "$work/b/out" && grep -aq '^The connection with .* ended' "$work/a/out" &&
  [ $user_exit -eq 0 ] && [ $shower_exit -eq 0 ]
