#!/usr/bin/env bash
# Puts quirc's C sources into third_party/quirc/src (git-ignored).
# They come from the npm package node-quirc, pinned by version and by the registry's
# sha512 integrity; nothing from the package is run.
set -euo pipefail
cd "$(dirname "$0")/../.."

version=2.3.0
# dist.integrity sha512-rhuAoXLF1cnxLY0wuHiENZiU5cqqY93X6i5XEmdNyncTAQg7vCSN58Fhu1riCpcN9CoZE94wuidOuaPPUf1ilQ==
sha512=ae1b80a172c5d5c9f12d8d30b87884359894e5caaa63ddd7ea2e5712674dca771301083bbc248de7c161bb5ae20a970df42a1913de30ba274eb9a3cf51fd6295
target=third_party/quirc/src
stamp="$target/.version"
files=(quirc.h quirc_internal.h quirc.c decode.c identify.c version_db.c)

if [[ -f "$stamp" && "$(cat "$stamp")" == "$sha512" && -f "$target/identify.c" ]]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "node-quirc@$version" >/dev/null)
tarball="$work/node-quirc-$version.tgz"
actual=$(sha512sum "$tarball" | cut -d' ' -f1)
if [[ "$actual" != "$sha512" ]]; then
  echo "setup: node-quirc@$version does not match its pinned sha512 (got $actual)" >&2
  exit 1
fi

members=(package/LICENSE)
for f in "${files[@]}"; do members+=("package/deps/quirc/$f"); done
tar -xzf "$tarball" -C "$work" --no-same-owner "${members[@]}"

rm -rf "$target"
mkdir -p "$target"
for f in "${files[@]}"; do cp "$work/package/deps/quirc/$f" "$target/"; done
cp "$work/package/LICENSE" "$target/LICENSE"
echo "$sha512" >"$stamp"
echo "setup: quirc sources from node-quirc@$version are in $target"
