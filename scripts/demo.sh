#!/usr/bin/env bash
# Two console programs on this machine pair over loopback (one shows a code, the other uses
# it) and move a sample folder and a text; then every file is checked with SHA-256.
# Usage: scripts/demo.sh [FOLDER-TO-SEND]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target quillimar_cli >/dev/null
program=$PWD/build/release/src/cli/quillimar
work=$(mktemp -d)
shower_pid=
trap '[ -n "$shower_pid" ] && kill "$shower_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/receiver" "$work/sender" "$work/downloads"
if (($#)); then
  sample=$(realpath "$1")
else
  sample=$work/sample
  mkdir -p "$sample/Photos/2024/empty folder" "$sample/Notes"
  head -c 200000000 /dev/urandom >"$sample/Photos/2024/video.mp4"
  for i in $(seq 1 200); do head -c 50000 /dev/urandom >"$sample/Photos/photo-$i.jpg"; done
  echo "shopping list" >"$sample/Notes/list.txt"
fi

echo "Receiver: showing a code and saving into $work/downloads"
HOME=$work/receiver XDG_DATA_HOME=$work/receiver XDG_CONFIG_HOME=$work/receiver \
  "$program" --language en show-code --download-dir "$work/downloads" >"$work/receiver/out" 2>/dev/null </dev/null &
shower_pid=$!
code=
for _ in $(seq 100); do
  code=$(grep -a '^https://' "$work/receiver/out" | head -1 || true)
  [ -n "$code" ] && break
  sleep 0.1
done
[ -n "$code" ] || { echo "no code shown"; cat "$work/receiver/out"; exit 1; }
echo "Sender: using the code $code"
HOME=$work/sender XDG_DATA_HOME=$work/sender XDG_CONFIG_HOME=$work/sender \
  "$program" --language en use-code "$code" --send "$sample" --text "hello from the demo" --leave-when-done </dev/null
wait "$shower_pid" || true
shower_pid=
echo "--- the receiver said:"
grep -av '107m' "$work/receiver/out" | grep -av '^https://'
name=$(basename "$sample")
(cd "$(dirname "$sample")" && find "$name" -type f -exec sha256sum {} + | sort -k2) >"$work/sent.sums"
(cd "$work/downloads" && find "$name" -type f -exec sha256sum {} + | sort -k2) >"$work/received.sums"
if diff -q "$work/sent.sums" "$work/received.sums" >/dev/null; then
  echo "Every file arrived intact ($(wc -l <"$work/sent.sums") files, SHA-256 checked)."
else
  echo "Some files differ:"; diff "$work/sent.sums" "$work/received.sums" || true; exit 1
fi
