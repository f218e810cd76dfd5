#!/bin/bash
# A release made with a throwaway certificate: every program file in the zip carries a
# signature that checks, the sums match, and no release is made without a certificate. The zip
# carries the notices of the parts of others in the programs, as Windows' text tools read them.
# Usage: package_test.sh BUILD OUT (the release is left in OUT for the installer's test)
set -u
build=$(realpath "$1") out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Quillimar throwaway test signing" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=critical,digitalSignature" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null ||
  { echo "no throwaway certificate"; exit 1; }

if bash "$root/scripts/package.sh" --out "$work/unsigned" "$build" 2>"$work/refused"; then
  echo "a release was made without a certificate"; exit 1
fi
grep -q "give --cert" "$work/refused" || { echo "no reason given:"; cat "$work/refused"; exit 1; }
[ ! -e "$work/unsigned" ] || { echo "the refused release left files"; exit 1; }

rm -rf "$out"
bash "$root/scripts/package.sh" --cert "$work/cert.pem" --key "$work/key.pem" --out "$out" "$build" ||
  { echo "packaging failed"; exit 1; }
(cd "$out" && sha256sum -c SHA256SUMS) || { echo "the sums do not match"; exit 1; }
[ "$(wc -l <"$out/SHA256SUMS")" -eq 2 ] || { echo "the sums do not cover the installer and the zip"; exit 1; }
installer=$(ls "$out"/Quillimar-*-setup.exe)
osslsigncode verify -CAfile "$work/cert.pem" -in "$installer" >"$work/verify" 2>&1 ||
  { echo "the installer's signature does not check"; cat "$work/verify"; exit 1; }
zip=$(ls "$out"/Quillimar-*-portable.zip)
python3 -m zipfile -e "$zip" "$work/unpacked"
folder=$(ls -d "$work"/unpacked/Quillimar-*)
for file in Quillimar.exe quillimar-cli.exe README.txt THIRD-PARTY-NOTICES.txt; do
  [ -f "$folder/$file" ] || { echo "$file is missing from the zip"; exit 1; }
done
for file in Quillimar.exe quillimar-cli.exe; do
  osslsigncode verify -CAfile "$work/cert.pem" -in "$folder/$file" >"$work/verify" 2>&1 ||
    { echo "$file: the signature does not check"; cat "$work/verify"; exit 1; }
done
notices=$folder/THIRD-PARTY-NOTICES.txt
grep -qv $'\r$' "$notices" && { echo "the notices have lines not ended by CR LF"; exit 1; }
cmp -s <(tr -d '\r' <"$notices") "$build/THIRD-PARTY-NOTICES.txt" || { echo "the notices are not the build's"; exit 1; }
for fetched in openssl:OpenSSL zxing:ZXing-cpp; do
  version=$(cat "$root/third_party/${fetched%%:*}/source/.debian-version")
  grep -q "^${fetched#*:} ${version%%-*}"$'\r$' "$notices" &&
    grep -qF "source package of version $version." "$notices" ||
    { echo "the notices do not name ${fetched#*:} as fetched ($version)"; exit 1; }
done
[ "$(grep -c "TERMS AND CONDITIONS FOR USE" "$notices")" -eq 1 ] || { echo "the Apache licence is not given once"; exit 1; }
# The compiler's runtime is in the programs, not beside them: the notices name it.
for file in Quillimar.exe quillimar-cli.exe; do
  x86_64-w64-mingw32-objdump -p "$folder/$file" | grep -i -E "DLL Name: (libstdc|libgcc|libwinpthread)" &&
    { echo "$file loads the compiler's runtime from a DLL"; exit 1; }
done
for part in "GCC's runtime (libstdc++, libgcc)" winpthreads "mingw-w64 runtime" "JSON for Modern C++" CLI11; do
  grep -q "^$part [0-9]" "$notices" || { echo "the notices do not name $part"; exit 1; }
done
# The build's own files stay as built: unsigned.
if osslsigncode verify -CAfile "$work/cert.pem" -in "$build/src/cli/Quillimar.exe" >/dev/null 2>&1; then
  echo "the build's own program file was signed in place"; exit 1
fi
echo "the release is signed and summed"
