#!/usr/bin/env bash
# Builds ZXing-cpp's reader as a static library, once per clone, for the native builds
# (third_party/zxing/native) and the Windows cross build (third_party/zxing/mingw64), both
# from Debian 13's source package (2.3: Debian 12's 1.4 misses far more camera pictures).
set -euo pipefail
cd "$(dirname "$0")/../.."

root=$PWD/third_party/zxing
source_dir=$root/source
flavours=(native mingw64)

source scripts/lib/debian-source.sh
flavours_built "$root" libZXing.a "${flavours[@]}" && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -f "$source_dir/.debian-version" ]]; then
  debian_source_fetch trixie zxing-cpp "$work" && debian_source_unpack zxing-cpp "$work" "$source_dir" || {
    echo "setup: cannot fetch Debian 13's zxing-cpp source package through apt; the QR reader needs it" >&2
    exit 1
  }
fi
version=$(cat "$source_dir/.debian-version")

build_flavour() {
  local flavour=$1 target=$root/$1 tree=$work/build-$1 configure=()
  case $flavour in
    native) configure=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON) ;;
    mingw64) configure=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake") ;;
  esac
  echo "setup: building ZXing-cpp $version's reader for $flavour (once)"
  rm -rf "$target" "$tree"
  # Readers only: no writers, examples, wrappers or fetched dependencies.
  cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DZXING_READERS=ON -DZXING_WRITERS=OFF -DZXING_EXAMPLES=OFF -DZXING_C_API=OFF \
    -DZXING_DEPENDENCIES=LOCAL -DCMAKE_INSTALL_PREFIX="$target" -DCMAKE_INSTALL_LIBDIR=lib \
    "${configure[@]}" >"$work/configure-$flavour.log" 2>&1 || { cat "$work/configure-$flavour.log" >&2; exit 1; }
  cmake --build "$tree" -j"$(nproc)" --target install >"$work/build-$flavour.log" 2>&1 ||
    { tail -50 "$work/build-$flavour.log" >&2; exit 1; }
  cp "$source_dir/LICENSE" "$target/LICENSE"
  echo "$version" >"$target/.version"
  echo "setup: ZXing-cpp $version's reader for $flavour is in $target"
}

for flavour in "${flavours[@]}"; do
  flavours_built "$root" libZXing.a "$flavour" || build_flavour "$flavour"
done
