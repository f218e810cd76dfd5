#!/usr/bin/env bash
# Builds a static libcrypto into third_party/openssl (git-ignored) for the native builds:
# Debian 12's libcrypto has no wide-vector AES-GCM and seals at about a third of the speed,
# which is most of what the link costs beyond a plain copy. The source is Debian's own
# (trixie's source package), pinned by version and sha256; the build runs once and is kept.
# When the source cannot be fetched, the native builds use the system's libcrypto instead.
set -euo pipefail
cd "$(dirname "$0")/../.."

version=3.5.7
sha256=a8c0d28a529ca480f9f36cf5792e2cd21984552a3c8e4aa11a24aa31aeac98e8
url="http://deb.debian.org/debian/pool/main/o/openssl/openssl_${version}.orig.tar.gz"
target=$PWD/third_party/openssl
stamp="$target/.version"

if [[ -f "$stamp" && "$(cat "$stamp")" == "$sha256" && -f "$target/lib/libcrypto.a" ]]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball="$work/openssl.tar.gz"
if ! curl -fsSL --retry 3 -o "$tarball" "$url"; then
  echo "setup: warning: cannot fetch OpenSSL $version ($url); the native builds use the system's libcrypto" >&2
  exit 0
fi
actual=$(sha256sum "$tarball" | cut -d' ' -f1)
if [[ "$actual" != "$sha256" ]]; then
  echo "setup: OpenSSL $version does not match its pinned sha256 (got $actual)" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work" --no-same-owner

# Only what the program uses (AES-GCM, SHA-256, HMAC, PBKDF2, P-256); the rest is left out
# to keep the one-time build short.
echo "setup: building OpenSSL $version's libcrypto (once, a few minutes)"
rm -rf "$target"
(
  cd "$work/openssl-$version"
  ./Configure linux-x86_64 --prefix="$target" --libdir=lib \
    no-shared no-module no-dso no-engine no-legacy no-tests no-apps no-docs no-ui-console \
    no-comp no-ssl no-tls no-dtls no-quic no-srtp no-ct no-cms no-ts no-ocsp no-cmp no-http \
    no-srp no-sm2 no-sm3 no-sm4 no-idea no-seed no-camellia no-aria no-bf no-cast no-des \
    no-rc2 no-rc4 no-md4 no-mdc2 no-rmd160 no-whirlpool no-siphash no-ec2m no-gost \
    no-ml-dsa no-ml-kem no-slh-dsa no-argon2 >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; exit 1; }
  make -j"$(nproc)" build_libs >"$work/build.log" 2>&1 || { tail -50 "$work/build.log" >&2; exit 1; }
  make install_dev >"$work/install.log" 2>&1 || { tail -50 "$work/install.log" >&2; exit 1; }
)
rm -f "$target/lib/libssl.a"
cp "$work/openssl-$version/LICENSE.txt" "$target/LICENSE.txt"
echo "$sha256" >"$stamp"
echo "setup: OpenSSL $version's libcrypto is in $target"
