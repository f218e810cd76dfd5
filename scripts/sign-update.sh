#!/usr/bin/env bash
# Signs a built Quillimar.exe and writes the latest.json the program accepts.
#
#   scripts/sign-update.sh [--out FILE] [--url URL] PROGRAM PRIVATE_KEY VERSION BUILD
#   scripts/sign-update.sh --public-key PRIVATE_KEY
#
# PRIVATE_KEY is a P-256 key in PEM form (see "Signing a release" in README.md). The second
# form prints its public key as the 130 hex digits of the QUILLIMAR_UPDATE_KEY build setting.
# URL defaults to https://$QUILLIMAR_WEB_HOST/windows/Quillimar-build{BUILD}.exe
# (QUILLIMAR_WEB_HOST defaults to quillimar.example); FILE defaults to latest.json.
set -euo pipefail

die() { echo "sign-update: $*" >&2; exit 2; }

public_key_hex() {
  openssl pkey -in "$1" -pubout -outform DER 2>/dev/null | tail -c 65 | od -An -v -tx1 | tr -d ' \n'
}

# One INTEGER of the DER signature as 64 hex digits.
scalar_hex() {
  local value=${1,,}
  while ((${#value} > 64)) && [[ $value == 0* ]]; do value=${value:1}; done
  while ((${#value} < 64)); do value="0$value"; done
  ((${#value} == 64)) || die "the signature has an unexpected form"
  printf '%s' "$value"
}

if [[ ${1:-} == --public-key ]]; then
  [[ $# -eq 2 && -r $2 ]] || die "usage: sign-update.sh --public-key PRIVATE_KEY"
  key=$(public_key_hex "$2")
  [[ $key =~ ^04[0-9a-f]{128}$ ]] || die "$2 is not a P-256 key"
  echo "$key"
  exit 0
fi

out=latest.json url=""
while [[ ${1:-} == --* ]]; do
  case $1 in
    --out) out=${2:?}; shift 2 ;;
    --url) url=${2:?}; shift 2 ;;
    *) die "unknown option $1" ;;
  esac
done
[[ $# -eq 4 ]] || die "usage: sign-update.sh [--out FILE] [--url URL] PROGRAM PRIVATE_KEY VERSION BUILD"
program=$1 key_file=$2 version=$3 build=$4
[[ -r $program ]] || die "cannot read $program"
[[ -r $key_file ]] || die "cannot read $key_file"
[[ $version =~ ^[A-Za-z0-9][A-Za-z0-9.+_-]*$ ]] || die "the version may hold letters, digits and . + _ - only"
[[ $build =~ ^[1-9][0-9]{0,9}$ ]] && ((build <= 4294967295)) || die "the build number must be 1 to 4294967295"
url=${url:-https://${QUILLIMAR_WEB_HOST:-quillimar.example}/windows/Quillimar-build$build.exe}
[[ $url == https://* && $url != *[[:space:]\"\\]* ]] || die "the download address must be https:// without spaces"
size=$(stat -c %s "$program")
((size >= 1 && size <= 67108864)) || die "$program must be 1 to 67,108,864 bytes"
public_key=$(public_key_hex "$key_file")
[[ $public_key =~ ^04[0-9a-f]{128}$ ]] || die "$key_file is not a P-256 key"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sha256=$(openssl dgst -sha256 -r "$program" | cut -c1-64)
printf 'quillimar-windows-update:%s:%s' "$build" "$sha256" >"$work/message"
openssl dgst -sha256 -sign "$key_file" -out "$work/signature.der" "$work/message"
# Check the signature with the public key before anything is published.
openssl pkey -in "$key_file" -pubout -out "$work/public.pem" 2>/dev/null
openssl dgst -sha256 -verify "$work/public.pem" -signature "$work/signature.der" "$work/message" >/dev/null \
  || die "the new signature does not verify"
mapfile -t scalars < <(openssl asn1parse -inform DER -in "$work/signature.der" | awk -F: '/INTEGER/ {print $NF}')
((${#scalars[@]} == 2)) || die "the signature has an unexpected form"
signature=$(scalar_hex "${scalars[0]}")$(scalar_hex "${scalars[1]}")

cat >"$work/latest.json" <<JSON
{
  "version": "$version",
  "build": $build,
  "url": "$url",
  "size": $size,
  "sha256": "$sha256",
  "signature": "$signature"
}
JSON
mv "$work/latest.json" "$out"
echo "sign-update: wrote $out for build $build ($size bytes), signed by key $public_key" >&2
