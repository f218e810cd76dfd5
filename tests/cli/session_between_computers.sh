#!/bin/bash
# Two computers on one network, as two network namespaces joined by a virtual cable: one shows
# a code, the other uses it with no address given and finds the first by itself; a folder with
# non-ASCII names and a 50 MB file must arrive with the same SHA-256, by typed code and by link.
# A code nobody shows ends with the message that names --peer and exit code 1.
# Usage: session_between_computers.sh PROGRAM
set -u
program=$(realpath "$1")
tag=q$$
ns_a=${tag}a ns_b=${tag}b
work=$(mktemp -d)
cleanup() {
  [ -n "${shower_pid:-}" ] && kill "$shower_pid" 2>/dev/null
  ip netns del "$ns_a" 2>/dev/null
  ip netns del "$ns_b" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! ip netns add "$ns_a" 2>"$work/why" || ! ip netns add "$ns_b" 2>>"$work/why"; then
  echo "SKIP: network namespaces can't be made here: $(head -1 "$work/why")"; exit 0
fi
ip link add "${tag}x" type veth peer name "${tag}y" &&
  ip link set "${tag}x" netns "$ns_a" && ip link set "${tag}y" netns "$ns_b" &&
  ip -n "$ns_a" addr add 10.77.0.1/24 dev "${tag}x" && ip -n "$ns_b" addr add 10.77.0.2/24 dev "${tag}y" &&
  ip -n "$ns_a" link set "${tag}x" up && ip -n "$ns_b" link set "${tag}y" up &&
  ip -n "$ns_a" link set lo up && ip -n "$ns_b" link set lo up || { echo "SKIP: no virtual cable here"; exit 0; }

mkdir -p "$work/send/Straße" "$work/send/日本語 メモ/empty" "$work/send/Ελληνικά"
head -c 50000000 /dev/urandom >"$work/send/Straße/big.bin"
echo "note" >"$work/send/日本語 メモ/メモ.txt"
: >"$work/send/Ελληνικά/zero.txt"
sums() { (cd "$1" && find . -type f -exec sha256sum {} + | sort -k2); }
sums "$work/send" >"$work/sent.sums"

# as NAMESPACE HOME ARGS...: the console program inside one computer, with a home of its own.
as() {
  local ns=$1 home=$2; shift 2
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home ip netns exec "$ns" "$program" --language en "$@"
}

# show ROUND: the first computer shows a code; sets code_typed, code_link, shower_pid.
show() {
  local dir=$work/$1
  mkdir -p "$dir/got" "$dir/a"
  HOME=$dir/a XDG_DATA_HOME=$dir/a XDG_CONFIG_HOME=$dir/a ip netns exec "$ns_a" "$program" --language en \
    show-code --download-dir "$dir/got" >"$dir/show.out" 2>"$dir/show.err" </dev/null &
  shower_pid=$!
  for _ in $(seq 100); do
    grep -aq '^Waiting for the other device' "$dir/show.out" && break
    sleep 0.1
  done
  code_typed=$(grep -aE '^[A-Z0-9]{4}-[A-Z0-9]{4}$' "$dir/show.out" | head -1)
  code_link=$(grep -a '^https://' "$dir/show.out" | head -1)
  [ -n "$code_typed" ] && [ -n "$code_link" ] || { echo "$1: no code shown:"; cat "$dir/show.out" "$dir/show.err"; exit 1; }
  grep -aqxF "  quillimar use-code $code_typed --peer 10.77.0.1" "$dir/show.out" ||
    { echo "$1: the command for the other computer is missing:"; cat "$dir/show.out"; exit 1; }
}

failed=0
for round in typed link; do
  show "$round"
  code=$code_typed; [ "$round" = link ] && code=$code_link
  as "$ns_b" "$work/$round/b" use-code "$code" --send "$work/send/Straße" "$work/send/日本語 メモ" \
    "$work/send/Ελληνικά" --leave-when-done >"$work/$round/use.out" 2>"$work/$round/use.err" </dev/null
  use_exit=$?
  # The showing side ends when the other leaves; one that does not is stopped and fails.
  timeout 20 tail --pid="$shower_pid" -f /dev/null || kill "$shower_pid"
  wait "$shower_pid"; show_exit=$?; shower_pid=
  echo "--- $round: showing side (exit $show_exit)"; grep -av '107m' "$work/$round/show.out"
  echo "--- $round: using side (exit $use_exit)"; cat "$work/$round/use.out"; tail -3 "$work/$round/use.err"
  sums "$work/$round/got" >"$work/$round/received.sums"
  if ! diff "$work/sent.sums" "$work/$round/received.sums"; then echo "$round: files differ"; failed=1; fi
  [ -d "$work/$round/got/日本語 メモ/empty" ] || { echo "$round: the empty folder is missing"; failed=1; }
  [ $use_exit -eq 0 ] && [ $show_exit -eq 0 ] || { echo "$round: exit codes $use_exit/$show_exit"; failed=1; }
done

# A code the first computer does not show: nobody answers, and the message says what to do.
show unanswered
other=$(as "$ns_b" "$work/unanswered/b" code make | sed -n 's/^typed code: *//p')
as "$ns_b" "$work/unanswered/b" use-code "$other" >"$work/unanswered/use.out" 2>"$work/unanswered/use.err" </dev/null
use_exit=$?
cat "$work/unanswered/use.err"
[ $use_exit -eq 1 ] || { echo "unanswered: exit code $use_exit, not 1"; failed=1; }
grep -aq '^quillimar: .*--peer' "$work/unanswered/use.err" || { echo "unanswered: no word of --peer"; failed=1; }

[ $failed -eq 0 ] && echo "the batch crossed between the two computers"
