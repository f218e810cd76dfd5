#!/usr/bin/env bash
# With no arguments: the demo (two programs pair over loopback and move a sample folder).
# "desktop [ARGS...]": builds the Linux desktop program and starts it with the arguments.
# With other arguments: builds the console program and runs it with them.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# == 0)); then exec bash scripts/demo.sh; fi
bash scripts/setup.sh >/dev/null
if [[ $1 == desktop ]]; then
  shift
  cmake --preset release >/dev/null
  cmake --build --preset release --target quillimar_desktop_program >/dev/null
  exec build/release/src/linux/qt/quillimar-desktop "$@"
fi
cmake --preset release >/dev/null
cmake --build --preset release --target quillimar_cli >/dev/null
exec build/release/src/cli/quillimar "$@"
