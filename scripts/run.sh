#!/usr/bin/env bash
# With no arguments: the demo (two programs pair over loopback and move a sample folder).
# With arguments: builds the console program and runs it with them.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# == 0)); then exec bash scripts/demo.sh; fi
bash scripts/setup.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target quillimar_cli >/dev/null
exec build/release/src/cli/quillimar "$@"
