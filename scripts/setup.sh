#!/usr/bin/env bash
# Installs everything the build, the tests, the benchmarks, the cross build and Wine need.
# Safe to run again: it does nothing when all is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config git ca-certificates openssl
  clang libclang-rt-14-dev
  libssl-dev nlohmann-json3-dev libstb-dev libcli11-dev libexpat1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 fonts-wine xvfb xauth xdotool imagemagick qrencode zbar-tools
  fonts-noto-core fonts-noto-cjk fonts-lohit-deva
  dpkg-dev file desktop-file-utils appstream librsvg2-bin lintian  # the Linux package: its dependency list, validators, the scalable icon read back
  nodejs npm
  socat python3 curl perl make iproute2 osslsigncode nsis
  libsystemd-dev dbus python3-dbusmock  # Linux edition: NetworkManager over sd-bus, and its stand-in for tests
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins  # the Linux desktop edition: Qt 6 Widgets, camera, xcb and offscreen platforms
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
# npm may come from outside Debian on a developer's machine; any npm will do.
if command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

for step in scripts/setup.d/*.sh; do
  [[ -e "$step" ]] && bash "$step"
done
echo "setup: all dependencies are in place"
