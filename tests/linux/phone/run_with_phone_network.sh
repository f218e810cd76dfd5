#!/usr/bin/env bash
# Runs the phone test inside network and process namespaces of its own, on a private bus:
#   run_with_phone_network.sh COMMAND...
# The namespace's loopback carries the phone's network as the NetworkManager stand-in gives
# it: this computer's 192.168.49.23 and the phone's 192.168.49.1, where the program dials the
# phone. The bus (dbus-run-session) is the stand-in's and, for the program, the system bus.
# Whatever the test started ends with it, however it ends, and the program sees no other
# copy of itself that runs on this machine. Prints SKIP and passes where namespaces can't be made.
set -u
namespaces=(unshare --net --pid --fork --mount-proc)
if ! why=$("${namespaces[@]}" true 2>&1); then
  echo "SKIP: namespaces can't be made here: ${why:-unshare refused}"
  exit 0
fi
exec "${namespaces[@]}" bash -c '
  set -e
  ip link set lo up
  ip addr add 192.168.49.23/32 dev lo
  ip addr add 192.168.49.1/32 dev lo
  exec dbus-run-session -- "$@"' phone-network "$@"
