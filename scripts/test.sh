#!/usr/bin/env bash
# Builds everything and runs every test: native (sanitizers), fuzz smoke runs, and the
# Windows build under Wine. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
step() { echo; echo "=== $* ==="; }

step "native build with sanitizers"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
# The sanitizers' runtime now and then crashes in its own code as a test starts ("nested bug",
# no frame of ours; seen once in many runs): a test that fails is run once more.
ctest --preset debug -j "$jobs" --repeat until-pass:2

step "fuzz targets (short runs)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"

step "Windows build under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
bash scripts/wine-prefix.sh
trap 'QUILLIMAR_WINEPREFIX="${QUILLIMAR_WINEPREFIX:-$PWD/build/wineprefix}" WINEPREFIX="${QUILLIMAR_WINEPREFIX:-$PWD/build/wineprefix}" wineserver -k 2>/dev/null || true' EXIT
# Wine now and then fails to start a program at all (no output, gone in 0.01 s, seen once
# in a few hundred runs and never reproduced): a test that fails is run once more.
ctest --preset windows --repeat until-pass:2

step "screenshots of the Windows and Linux desktop programs"
bash scripts/screenshots.sh
