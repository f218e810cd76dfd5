#!/bin/bash
# Two console programs on this machine move a sample folder and two texts: one shows a code
# and saves into its download folder, the other uses the code, sends and leaves when done.
# Every file must arrive with the same SHA-256.
# Usage: session_send.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'kill $shower_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b" "$work/downloads" "$work/sample/Photos/2024/empty" "$work/sample/Notes"
head -c 5000000 /dev/urandom >"$work/sample/Photos/2024/big.jpg"
head -c 1234 /dev/urandom >"$work/sample/Photos/small.png"
echo "shopping list" >"$work/sample/Notes/list.txt"
: >"$work/sample/Notes/zero.txt"

source "$(dirname "$0")/show_code_in_background.sh"

HOME=$work/b XDG_DATA_HOME=$work/b XDG_CONFIG_HOME=$work/b timeout 60 "$program" --language en use-code "$code" \
  --send "$work/sample" --text "hello there" --leave-when-done >"$work/b/out" 2>"$work/b/err" </dev/null
user_exit=$?
wait $shower_pid; shower_exit=$?
echo "--- showing side (exit $shower_exit)"; grep -av '107m' "$work/a/out"; cat "$work/a/err"
echo "--- using side (exit $user_exit)"; cat "$work/b/out" "$work/b/err"
(cd "$work" && find sample -type f -exec sha256sum {} + | sort -k2) >"$work/sent.sums"
(cd "$work/downloads" && find sample -type f -exec sha256sum {} + | sort -k2) >"$work/received.sums"
diff "$work/sent.sums" "$work/received.sums" || { echo "files differ"; exit 1; }
[ -d "$work/downloads/sample/Photos/2024/empty" ] || { echo "the empty folder is missing"; exit 1; }
grep -aq '^hello there$' "$work/a/out" || { echo "the text didn't arrive"; exit 1; }
echo "every file arrived intact ($(wc -l <"$work/sent.sums") files)"
# The console edition's own wording: no tray, no Wi-Fi it never touched, no phone.
if grep -aiE 'tray|wi-?fi|phone' "$work/a/out" "$work/a/err" "$work/b/out" "$work/b/err"; then
  echo "wording of the tray program"; exit 1
fi
# Without a terminal: one line per file with its size, and a summary per batch.
for side in "Sent:b" "Received:a"; do
  verb=${side%:*} err="$work/${side#*:}/err"
  for file in Photos/2024/big.jpg Photos/small.png Notes/list.txt Notes/zero.txt; do
    grep -aqE "^$verb sample/$file \(([0-9.]+ (MB|KB)|[0-9]+ bytes?)(, [0-9.]+ (MB/s|KB/s|bytes/s))?\)$" "$err" ||
      { echo "no line for $file ($verb)"; exit 1; }
  done
  # A speed shows where the time was long enough to measure one.
  grep -aqE "^$verb 4 files \(5\.0 MB\)( in [0-9.]+ s, [0-9.]+ (MB|KB)/s)?$" "$err" || { echo "no summary ($verb)"; exit 1; }
done
[ $user_exit -eq 0 ] && [ $shower_exit -eq 0 ]
