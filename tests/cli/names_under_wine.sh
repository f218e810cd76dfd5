#!/bin/bash
# The Windows console program takes a file name with non-ASCII letters from its command line
# intact: it lists the name, then waits for a device until the time limit ends it.
# Usage: names_under_wine.sh PROGRAM.exe WINE-RUNNER
set -u
program=$1
runner=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "the file's text" >"$work/Küche ✓.txt"
cd "$work" || exit 1
timeout 30 "$runner" "$program" --language en show-code --send "Küche ✓.txt" >"$work/out" 2>&1 </dev/null
tr -d '\r' <"$work/out" | grep -av '107m'
tr -d '\r' <"$work/out" | grep -aqx 'Will send: Küche ✓.txt' && echo "the name came through intact"
