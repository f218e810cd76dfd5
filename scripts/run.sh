#!/usr/bin/env bash
# Builds the console program and runs it; with no arguments it makes a fresh code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target quillimar_cli >/dev/null
if (($#)); then exec build/release/src/cli/quillimar "$@"; fi
exec build/release/src/cli/quillimar code make
