#!/usr/bin/env bash
# Signs Windows program files in place with Authenticode and checks each signature.
#
#   scripts/sign-release.sh --cert CERT.pem --key KEY.pem [--timestamp URL] FILE...
#
# CERT.pem is the code-signing certificate (its chain after it, if any) and KEY.pem its
# private key; neither belongs in git. With --timestamp the signature is countersigned by
# that time-stamping service, so it stays valid after the certificate expires.
set -euo pipefail

die() { echo "sign-release: $*" >&2; exit 2; }

cert="" key="" timestamp=""
while [[ ${1:-} == --* ]]; do
  case $1 in
    --cert) cert=${2:?}; shift 2 ;;
    --key) key=${2:?}; shift 2 ;;
    --timestamp) timestamp=${2:?}; shift 2 ;;
    *) die "unknown option $1" ;;
  esac
done
[[ -r $cert && -r $key && $# -gt 0 ]] ||
  die "usage: sign-release.sh --cert CERT.pem --key KEY.pem [--timestamp URL] FILE..."
command -v osslsigncode >/dev/null || die "osslsigncode is missing (scripts/setup.sh installs it)"

for file in "$@"; do
  [[ -f $file ]] || die "$file is not there"
  signed=$(mktemp "$file.XXXXXX")
  options=(-certs "$cert" -key "$key" -h sha256 -n Quillimar)
  [[ -n $timestamp ]] && options+=(-ts "$timestamp")
  # A file signed before is signed again from scratch, never with two signatures.
  if osslsigncode extract-signature -in "$file" -out /dev/null >/dev/null 2>&1; then
    unsigned=$(mktemp "$file.XXXXXX")
    osslsigncode remove-signature -in "$file" -out "$unsigned" >/dev/null
    mv "$unsigned" "$file"
  fi
  rm -f "$signed"
  osslsigncode sign "${options[@]}" -in "$file" -out "$signed" >/dev/null || { rm -f "$signed"; die "couldn't sign $file"; }
  osslsigncode verify -CAfile "$cert" -in "$signed" >/dev/null 2>&1 ||
    { rm -f "$signed"; die "the signature on $file does not check against $cert"; }
  mv "$signed" "$file"
  echo "sign-release: signed $file"
done
