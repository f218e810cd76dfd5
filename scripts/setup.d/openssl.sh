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

built() { [[ -f "$root/$1/.version" && -f "$root/$1/lib/libcrypto.a" ]]; }
all_built=yes
for flavour in "${flavours[@]}"; do built "$flavour" || all_built=no; done
[[ $all_built == yes ]] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first Debian mirror (and security mirror) the system's apt uses, for the given label.
system_mirror() {
  apt-get indextargets --format '$(LABEL) $(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
    awk -v label="$1" '$1 == label { print $2; exit }'
}

# Fetches the source package of one release into $work/fetched; fails when the mirror lacks it.
fetch_source() {
  local release=$1 mirror security apt_dir
  mirror=$(system_mirror Debian)
  security=$(system_mirror Debian-Security)
  [[ -n "$mirror" ]] || { echo "setup: apt has no Debian mirror configured" >&2; return 1; }
  apt_dir=$work/apt-$release
  mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,state,parts}
  {
    echo "deb-src $mirror $release main"
    [[ $release == bookworm ]] || echo "deb-src $mirror $release-updates main"
    [[ -z "$security" ]] || echo "deb-src $security $release-security main"
  } >"$apt_dir/sources.list"
  local options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State=$apt_dir/state" -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::State::status=/var/lib/dpkg/status" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)" -q -q
  )
  # A missing suite (no -updates yet, say) is only a warning; the source itself must be there.
  apt-get "${options[@]}" update >"$apt_dir/update.log" 2>&1 || true
  # An index may list a version whose files this mirror does not carry (a security mirror
  # that serves indexes only, say): the newest version that downloads wins.
  local version
  for version in $(apt-cache "${options[@]}" madison openssl | awk -F' *[|] *' '{ print $2 }'); do
    rm -rf "$work/fetched" && mkdir -p "$work/fetched"
    (cd "$work/fetched" && apt-get "${options[@]}" source --download-only "openssl=$version") \
      >>"$apt_dir/source.log" 2>&1 && return 0
  done
  echo "setup: no OpenSSL source of Debian's $release could be fetched:" >&2
  cat "$apt_dir/update.log" "$apt_dir/source.log" >&2 2>/dev/null
  return 1
}

unpack_source() {
  local tarball debian_version
  tarball=$(ls "$work"/fetched/openssl_*.orig.tar.* 2>/dev/null | grep -v "\.asc$" | head -1)
  [[ -n "$tarball" ]] || return 1
  debian_version=$(sed -n 's/^Version: //p' "$work"/fetched/openssl_*.dsc | head -1)
  rm -rf "$source_dir" && mkdir -p "$source_dir"
  tar -xf "$tarball" -C "$source_dir" --strip-components=1 --no-same-owner
  echo "$debian_version" >"$source_dir/.debian-version"
}

if [[ ! -f "$source_dir/.debian-version" ]]; then
  if fetch_source trixie && unpack_source; then
    :
  else
    echo "setup: Debian 13's OpenSSL source is not served here; using Debian 12's (slower AES-GCM)" >&2
    fetch_source bookworm && unpack_source || {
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
  built "$flavour" || build_flavour "$flavour"
done
