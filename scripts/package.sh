#!/usr/bin/env bash
# Makes the Windows release in one folder: the per-user installer and a portable zip, every
# program file in them signed, and the SHA-256 sums of both. With "deb", makes the Linux
# package instead.
#
#   scripts/package.sh --cert CERT.pem --key KEY.pem [--timestamp URL] [--out FOLDER] [BUILD]
#   scripts/package.sh deb [--out FOLDER] [BUILD]
#
# Windows: BUILD is a Windows build folder (default build/windows, built first when missing).
# Nothing unsigned is ever put in FOLDER: the signing certificate and key are required (see
# "Signing a release" in README.md).
# deb: quillimar_VERSION_ARCH.deb made by CPack from BUILD, a native build folder packaged as it
# is (default build/release, configured and built first).
# FOLDER defaults to build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

die() { echo "package: $*" >&2; exit 2; }

make_deb() {
  local out=build/release build
  while [[ ${1:-} == --* ]]; do
    case $1 in
      --out) out=${2:?}; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  # A given build is packaged as it is; the default one is brought up to date first.
  build=${1:-build/release}
  if (($# == 0)); then
    bash scripts/setup.sh
    cmake --preset release >/dev/null
  fi
  [[ -f $build/CPackConfig.cmake ]] || die "$build has no package to make: it has no desktop program"
  (($#)) || cmake --build --preset release --target quillimar_cli quillimar_desktop_program quillimar_linux_icons \
    quillimar_linux_package_docs quillimar_linux_man_pages
  command -v dpkg-shlibdeps >/dev/null || die "dpkg-shlibdeps is missing (scripts/setup.sh installs it)"

  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$stage" >"$stage/cpack.log" 2>&1 ||
    { cat "$stage/cpack.log" >&2; die "CPack failed"; }
  mkdir -p "$out"
  for made in "$stage"/quillimar_*.deb; do
    mv "$made" "$out/"
    echo "package: $out/$(basename "$made")"
  done
}
if [[ ${1:-} == deb ]]; then
  shift
  make_deb "$@"
  exit
fi

sign=() out=build/release
while [[ ${1:-} == --* ]]; do
  case $1 in
    --cert|--key|--timestamp) sign+=("$1" "${2:?}"); shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    *) die "unknown option $1" ;;
  esac
done
build=${1:-build/windows}
[[ " ${sign[*]} " == *" --cert "* && " ${sign[*]} " == *" --key "* ]] ||
  die "a release is signed: give --cert CERT.pem --key KEY.pem"

if [[ ! -f $build/src/cli/Quillimar.exe ]]; then
  bash scripts/setup.sh
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target quillimar_program quillimar_cli
fi
# A build from before the notices were written has them written now.
[[ -f $build/THIRD-PARTY-NOTICES.txt ]] || cmake --build "$build" --target quillimar_third_party_notices >/dev/null
command -v makensis >/dev/null || die "makensis is missing (scripts/setup.sh installs it)"
version=$(sed -n 's/^project(Quillimar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || die "no version in CMakeLists.txt"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
portable=$stage/Quillimar-$version
mkdir -p "$portable"
cp "$build/src/cli/Quillimar.exe" "$build/src/cli/quillimar-cli.exe" "$portable/"
# Windows' own text tools want CR LF.
sed 's/$/\r/' packaging/portable-readme.txt >"$portable/README.txt"
sed 's/$/\r/' "$build/THIRD-PARTY-NOTICES.txt" >"$portable/THIRD-PARTY-NOTICES.txt"
bash scripts/sign-release.sh "${sign[@]}" "$portable/Quillimar.exe" "$portable/quillimar-cli.exe"

installer_name=Quillimar-$version-setup.exe
# The uninstaller is made while the installer is compiled, and signed there.
printf -v sign_uninstaller '%q ' bash "$PWD/scripts/sign-release.sh" "${sign[@]}"
makensis -V2 -DVERSION="$version" -DPROGRAM_DIR="$portable" -DICON="$build/src/win/Quillimar.ico" \
  -DOUTFILE="$stage/$installer_name" -DSIGN_UNINSTALLER="$sign_uninstaller" packaging/installer.nsi
bash scripts/sign-release.sh "${sign[@]}" "$stage/$installer_name"

zip_name=Quillimar-$version-portable.zip
(cd "$stage" && python3 -m zipfile -c "$zip_name" "Quillimar-$version")
mkdir -p "$out"
rm -f "$out/$zip_name" "$out/$installer_name" "$out/SHA256SUMS"
mv "$stage/$zip_name" "$stage/$installer_name" "$out/"
(cd "$out" && sha256sum "$installer_name" "$zip_name" >SHA256SUMS)
for made in "$installer_name" "$zip_name" SHA256SUMS; do echo "package: $out/$made"; done
