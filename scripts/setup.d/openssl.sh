#!/usr/bin/env bash
# Builds a static libcrypto, once per clone, for the native builds (third_party/openssl/native)
# and the Windows cross build (third_party/openssl/mingw64), both from one OpenSSL source.
# Debian 12's libcrypto has no wide-vector AES-GCM and seals at about a third of the speed, so
# the source is Debian 13's newest 3.x where the mirror serves it, else Debian 12's own. It comes
# as a source package through apt itself (signed index, checked hashes), with a private sources
# list and state so the system's apt settings are untouched; the mirror is the system's.
set -euo pipefail
cd "$(dirname "$0")/../.."

root=$PWD/third_party/openssl
source_dir=$root/source
flavours=(native mingw64)

source scripts/lib/debian-source.sh
flavours_built "$root" libcrypto.a "${flavours[@]}" && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -f "$source_dir/.debian-version" ]]; then
  if debian_source_fetch trixie openssl "$work" && debian_source_unpack openssl "$work" "$source_dir"; then
    :
  else
    echo "setup: Debian 13's OpenSSL source is not served here; using Debian 12's (slower AES-GCM)" >&2
    debian_source_fetch bookworm openssl "$work" && debian_source_unpack openssl "$work" "$source_dir" || {
      echo "setup: cannot fetch OpenSSL's source package through apt; the Windows build needs it" >&2
      exit 1
    }
  fi
fi
version=$(cat "$source_dir/.debian-version")

# Only what the program uses (AES-GCM, SHA-256, HMAC, PBKDF2, P-256); the rest is left out to
# keep the one-time build short. Options an older source does not know are dropped.
wanted=(
  no-shared no-module no-dso no-engine no-legacy no-tests no-apps no-docs no-ui-console
  no-comp no-ssl no-tls no-dtls no-quic no-srtp no-ct no-cms no-ts no-ocsp no-cmp no-http
  no-srp no-sm2 no-sm3 no-sm4 no-idea no-seed no-camellia no-aria no-bf no-cast no-des
  no-rc2 no-rc4 no-md4 no-mdc2 no-rmd160 no-whirlpool no-siphash no-ec2m no-gost
  no-ml-dsa no-ml-kem no-slh-dsa no-argon2
)
known=$(awk '/^my @disablables = \(/,/^ *\);/' "$source_dir/Configure")
options=()
for option in "${wanted[@]}"; do
  grep -q "\"${option#no-}\"" <<<"$known" && options+=("$option")
done

build_flavour() {
  local flavour=$1 target=$root/$1 tree=$work/build-$1 configure=()
  case $flavour in
    native) configure=(linux-x86_64) ;;
    mingw64) configure=(mingw64 --cross-compile-prefix=x86_64-w64-mingw32-) ;;
  esac
  echo "setup: building OpenSSL $version's libcrypto for $flavour (once, a few minutes)"
  rm -rf "$target" "$tree" && mkdir -p "$tree"
  (
    cd "$tree"
    "$source_dir/Configure" "${configure[@]}" --prefix="$target" --libdir=lib "${options[@]}" \
      >configure.log 2>&1 || { cat configure.log >&2; exit 1; }
    make -j"$(nproc)" build_libs >build.log 2>&1 || { tail -50 build.log >&2; exit 1; }
    make install_dev >install.log 2>&1 || { tail -50 install.log >&2; exit 1; }
  )
  rm -f "$target/lib/libssl.a" "$target/lib/libcrypto.dll.a"
  cp "$source_dir/LICENSE.txt" "$target/LICENSE.txt"
  echo "$version" >"$target/.version"
  echo "setup: OpenSSL $version's libcrypto for $flavour is in $target"
}

for flavour in "${flavours[@]}"; do
  flavours_built "$root" libcrypto.a "$flavour" || build_flavour "$flavour"
done
