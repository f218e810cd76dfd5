#!/usr/bin/env bash
# Two console programs on loopback, each pinned to its own core as two machines would be, move
# one payload against a plain copy of the same bytes (socat, file to TCP to file; tar around it
# for a folder) pinned the same way. Cold and warm page cache, best of alternating rounds in
# one run. Reports MB/s, the ratio to the plain copy, CPU seconds per GiB on each side and the
# peak memory of each side.
#
# Usage: bench/console_end_to_end.sh [--size BYTES | --files COUNTxBYTES] [--rounds N]
#                                    [--modes "cold warm"] [--compare PROGRAM]
# --compare adds another build of the console program (an earlier commit, say) to each round.
# "cold": the memory freed by the round before has had time to go back to the host;
# "warm": a few GiB were written and deleted just before, as on a machine that has been busy.
set -euo pipefail
cd "$(dirname "$0")/.."

size=$((1 << 30))
files=
rounds=4
modes="cold warm"
compare=
while (($#)); do
  case $1 in
    --size) size=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    --compare) compare=$(realpath "$2"); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

command -v socat >/dev/null || bash scripts/setup.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target quillimar_cli >/dev/null
program=$PWD/build/release/src/cli/quillimar

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quillimar-e2e.XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

sender_core=0
receiver_core=$(($(nproc) > 1 ? 1 : 0))
port=$((20000 + RANDOM % 20000))

# The payload, read once so that both contenders read it from memory.
if [[ -n $files ]]; then
  count=${files%x*}
  each=${files#*x}
  payload=$work/payload
  mkdir -p "$payload"
  head -c $((count * each)) /dev/urandom >"$work/blob"
  for i in $(seq 1 "$count"); do
    dd if="$work/blob" of="$payload/file-$i.bin" bs="$each" skip=$((i - 1)) count=1 status=none
  done
  rm "$work/blob"
  total=$((count * each))
  label="$count files of $each bytes"
else
  payload=$work/payload.bin
  head -c "$size" /dev/urandom >"$payload"
  total=$size
  label="1 file of $size bytes"
fi
if [[ -d $payload ]]; then cat "$payload"/* >/dev/null; else cat "$payload" >/dev/null; fi

# Builds elsewhere on the machine take less from a round that runs at a raised priority.
boost=()
nice -n -10 true 2>/dev/null && boost=(nice -n -10)

# Runs a command pinned to a core under /usr/bin/time; its figures go to the file.
timed() {
  local core=$1 figures=$2
  shift 2
  "${boost[@]}" taskset -c "$core" /usr/bin/time -f "%e %U %S %M" -o "$figures" "$@"
}

now() { date +%s.%N; }
calc() { awk "BEGIN { print $* }"; }

settle() {
  rm -rf "$work/out"
  mkdir -p "$work/out"
  sync
  if [[ $1 == cold ]]; then
    # Long enough for freed memory to be reported back to the host.
    sleep 8
  else
    dd if=/dev/zero of="$work/warm" bs=1M count=3072 status=none
    rm "$work/warm"
    sync
  fi
}

# The plain copy moves 256 KiB per call, as the link's records do: with socat's default 8 KiB
# the baseline would mostly measure the cost of a system call on this machine.
copy_buffer=262144

# Each contender prints: seconds sender_cpu receiver_cpu sender_peak_kb receiver_peak_kb
plain_copy() {
  port=$((port + 1))
  if [[ -d $payload ]]; then
    timed "$receiver_core" "$work/rx" sh -c "socat -b $copy_buffer -u TCP-LISTEN:$port,reuseaddr - | tar -xf - -C '$work/out'" &
  else
    timed "$receiver_core" "$work/rx" socat -b "$copy_buffer" -u "TCP-LISTEN:$port,reuseaddr" "CREATE:$work/out/copy" &
  fi
  local receiver=$!
  pids+=("$receiver")
  sleep 0.3
  local start
  start=$(now)
  if [[ -d $payload ]]; then
    timed "$sender_core" "$work/tx" sh -c "tar -cf - -C '$(dirname "$payload")' payload | socat -b $copy_buffer -u - TCP:127.0.0.1:$port"
  else
    timed "$sender_core" "$work/tx" socat -b "$copy_buffer" -u "OPEN:$payload" "TCP:127.0.0.1:$port"
  fi
  wait "$receiver"
  report "$start"
}

console() {
  local binary=$1
  : >"$work/shown"
  HOME=$work/home-rx XDG_DATA_HOME=$work/home-rx XDG_CONFIG_HOME=$work/home-rx \
    timed "$receiver_core" "$work/rx" "$binary" --language en show-code --download-dir "$work/out" \
    >"$work/shown" 2>/dev/null </dev/null &
  local receiver=$!
  pids+=("$receiver")
  local code=
  for _ in $(seq 200); do
    code=$(grep -a '^https://' "$work/shown" | head -1 || true)
    [[ -n $code ]] && break
    sleep 0.05
  done
  [[ -n $code ]] || { echo "no code shown" >&2; exit 1; }
  local start
  start=$(now)
  HOME=$work/home-tx XDG_DATA_HOME=$work/home-tx XDG_CONFIG_HOME=$work/home-tx \
    timed "$sender_core" "$work/tx" "$binary" --language en use-code "$code" --send "$payload" \
    --leave-when-done >/dev/null 2>&1 </dev/null
  wait "$receiver"
  report "$start"
}

report() {
  local end
  end=$(now)
  read -r _ tx_user tx_sys tx_peak <"$work/tx"
  read -r _ rx_user rx_sys rx_peak <"$work/rx"
  local got
  got=$(du -sb "$work/out" | cut -f1)
  if ((got < total)); then
    echo "only $got of $total bytes arrived" >&2
    exit 1
  fi
  echo "$(calc "$end - $1") $(calc "$tx_user + $tx_sys") $(calc "$rx_user + $rx_sys") $tx_peak $rx_peak"
}

contenders=(plain quillimar)
[[ -n $compare ]] && contenders+=(compared)
declare -A best
for mode in $modes; do
  for contender in "${contenders[@]}"; do best[$mode.$contender]=; done
  for round in $(seq 1 "$rounds"); do
    for contender in "${contenders[@]}"; do
      settle "$mode"
      case $contender in
        plain) figures=$(plain_copy) ;;
        quillimar) figures=$(console "$program") ;;
        compared) figures=$(console "$compare") ;;
      esac
      echo "  $mode round $round $contender: $figures" >&2
      previous=${best[$mode.$contender]}
      if [[ -z $previous ]] || (($(calc "${figures%% *} < ${previous%% *}"))); then
        best[$mode.$contender]=$figures
      fi
    done
  done
done

gib=$(calc "$total / 1073741824")
echo "Payload: $label; each side pinned to its own core; best of $rounds alternating rounds"
printf "%-5s %-10s %9s %7s %14s %14s %12s\n" mode contender MB/s ratio "send CPU-s/GiB" "recv CPU-s/GiB" "peak MiB s/r"
for mode in $modes; do
  read -r plain_seconds _ <<<"${best[$mode.plain]}"
  for contender in "${contenders[@]}"; do
    read -r seconds tx rx tx_peak rx_peak <<<"${best[$mode.$contender]}"
    printf "%-5s %-10s %9.0f %7.2f %14.2f %14.2f %6.0f/%-5.0f\n" "$mode" "$contender" \
      "$(calc "$total / 1000000 / $seconds")" "$(calc "$plain_seconds / $seconds")" \
      "$(calc "$tx / $gib")" "$(calc "$rx / $gib")" \
      "$(calc "$tx_peak / 1024")" "$(calc "$rx_peak / 1024")"
  done
done
