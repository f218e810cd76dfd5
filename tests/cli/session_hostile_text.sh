#!/bin/bash
# A console program receives a name, a text and a file name full of escape sequences from
# another: what it prints and what it logs holds none of them, and the text keeps its lines.
# Usage: session_hostile_text.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'kill $shower_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b" "$work/downloads" "$work/sample"
esc=$'\e'
evil="${esc}]0;owned"$'\a'"${esc}[2J"$'\u202e'"txt.exe"
printf 'x' >"$work/sample/${evil}.bin"

source "$(dirname "$0")/show_code_in_background.sh"

HOME=$work/b XDG_DATA_HOME=$work/b XDG_CONFIG_HOME=$work/b timeout 60 "$program" --language en use-code "$code" \
  --send "$work/sample" --text "${evil}"$'\n'"second line" --leave-when-done >"$work/b/out" 2>"$work/b/err" </dev/null
wait $shower_pid
# Only the code drawn in the terminal may use escape sequences.
if grep -av '107m' "$work/a/out" "$work/a/err" | grep -aq "$esc"; then
  echo "an escape sequence reached the terminal:"; grep -av '107m' "$work/a/out" | cat -v; exit 1
fi
grep -aq "^second line$" "$work/a/out" || { echo "the text lost its lines"; cat -v "$work/a/out"; exit 1; }
log=$(find "$work/a" -name '*log*.txt' | head -1)
[ -n "$log" ] || { echo "no log written"; exit 1; }
if grep -aq "$esc" "$log"; then echo "an escape sequence reached the log:"; cat -v "$log"; exit 1; fi
ls "$work/downloads/sample" | grep -aq "$esc" && { echo "a saved name holds an escape"; exit 1; }
echo "nothing the other side sent steered the terminal or the log"
