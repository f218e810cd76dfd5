#!/bin/bash
# The Windows console program (under Wine) and the Linux one move a batch over loopback, each
# showing the code in turn: a folder with non-ASCII names, an empty folder, a 50 MB file and a
# text. Every file's SHA-256 must match. In a third round a relay cuts the link mid-file and the
# batch must resume and arrive whole.
# Usage: session_across_systems.sh WINDOWS_PROGRAM WINE_RUNNER NATIVE_PROGRAM CUTTING_RELAY
set -u
windows=$(realpath "$1") runner=$(realpath "$2") native=$(realpath -m "$3") relay=$(realpath -m "$4")
for tool in "$native" "$relay"; do
  [ -x "$tool" ] || { echo "$tool is missing: build the debug preset first"; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; exec 9>&-; rm -rf "$work"' EXIT
cd "$work" || exit 1

mkdir -p sample/Straße/leer "sample/日本語 メモ" sample/Ελληνικά
head -c 50000000 /dev/urandom >sample/Straße/groß.bin
head -c 4321 /dev/urandom >"sample/日本語 メモ/写真 1.png"
echo "été" >sample/Ελληνικά/ψ.txt
: >sample/Ελληνικά/empty.txt
text="Grüße, 東京 ✓"
(find sample -type f -exec sha256sum {} + | sort -k2) >sent.sums

windows_side=("$runner" "$windows")
native_side=("$native")

# run_round NAME CUT_AFTER_BYTES (0: no cut); uses the arrays shower and user.
run_round() {
  local name=$1 cut=$2 code port relay_pid
  mkdir -p "$name"/{show,use,downloads}
  HOME=$work/$name/show XDG_DATA_HOME=$work/$name/show XDG_CONFIG_HOME=$work/$name/show \
    timeout 300 "${shower[@]}" --language en show-code --download-dir "$name/downloads" \
    >"$name/show.out" 2>"$name/show.err" </dev/null &
  local shower_pid=$!
  pids+=("$shower_pid")
  for _ in $(seq 300); do
    grep -aq '^Waiting for the other device' "$name/show.out" && break
    sleep 0.1
  done
  code=$(grep -a '^https://' "$name/show.out" | head -1 | tr -d '\r')
  [ -n "$code" ] || { echo "$name: no code shown:"; cat "$name/show.out" "$name/show.err"; return 1; }
  if [ "$cut" -gt 0 ]; then
    port=$(sed -n 's/.*[#&]port=\([0-9]*\).*/\1/p' <<<"$code")
    mkfifo "$name/relay.in"
    "$relay" "$port" "$cut" <"$name/relay.in" >"$name/relay.port" 2>"$name/relay.err" &
    relay_pid=$!
    pids+=("$relay_pid")
    exec 9>"$name/relay.in"
    for _ in $(seq 50); do [ -s "$name/relay.port" ] && break; sleep 0.1; done
    code=${code/port=$port/port=$(cat "$name/relay.port")}
  fi
  HOME=$work/$name/use XDG_DATA_HOME=$work/$name/use XDG_CONFIG_HOME=$work/$name/use \
    timeout 300 "${user[@]}" --language en use-code "$code" --peer 127.0.0.1 \
    --send sample --text "$text" --leave-when-done >"$name/use.out" 2>"$name/use.err" </dev/null
  local user_exit=$?
  wait "$shower_pid"
  local shower_exit=$?
  [ "$cut" -gt 0 ] && exec 9>&-
  echo "--- $name: showing side (exit $shower_exit)"
  tr -d '\r' <"$name/show.out" | grep -av '107m'; tr -d '\r' <"$name/show.err"
  echo "--- $name: using side (exit $user_exit)"; cat "$name/use.out" "$name/use.err" | tr -d '\r'
  local failed=0
  (cd "$name/downloads" && find sample -type f -exec sha256sum {} + | sort -k2) >"$name/received.sums"
  diff sent.sums "$name/received.sums" || { echo "$name: files differ"; failed=1; }
  [ -d "$name/downloads/sample/Straße/leer" ] || { echo "$name: the empty folder is missing"; failed=1; }
  tr -d '\r' <"$name/show.out" | grep -aqxF "$text" || { echo "$name: the text didn't arrive"; failed=1; }
  if [ "$cut" -gt 0 ]; then
    wait "$relay_pid"
    cat "$name/relay.err"
    grep -aqE '^cutting_relay: ([2-9]|[1-9][0-9]+) connections' "$name/relay.err" ||
      { echo "$name: the link was not cut and made again"; failed=1; }
  fi
  [ $failed -eq 0 ] && [ $user_exit -eq 0 ] && [ $shower_exit -eq 0 ] &&
    echo "$name: every file arrived intact ($(wc -l <sent.sums) files)"
}

shower=("${windows_side[@]}") user=("${native_side[@]}")
run_round windows-shows 0 || exit 1
shower=("${native_side[@]}") user=("${windows_side[@]}")
run_round linux-shows 0 || exit 1
shower=("${windows_side[@]}") user=("${native_side[@]}")
run_round cut-and-resumed 25000000 || exit 1
echo "the batch crossed both ways"
