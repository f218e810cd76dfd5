#!/usr/bin/env bash
# The update round trip under Wine, with the real WinHTTP against a loopback HTTPS server:
#   round_trip.sh PROGRAM SCRIPTS_FOLDER [INSTALLER]
# A release signed by the release tool installs itself over the running copy, which starts
# the new copy; its clean-up removes the old file and the update folder. A tampered file, a
# wrong signature, a cut download, a missing file and a server that never answers each leave
# the program file as it was. With the installer, the update also installs itself in the
# folder the installer put the program in. The test certificate is trusted only in this
# test's own copy of the Wine prefix.
set -euo pipefail
program=$(realpath "$1") scripts=$(realpath "$2") installer=${3:+$(realpath "$3")}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/windows_folder.sh"
work=$(mktemp -d)
server=""
stop_server() { if [[ -n $server ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; server=""; fi; }
trap 'stop_server; [[ ${WINEPREFIX:-} == *-update ]] && wineserver -k 2>/dev/null; rm -rf "$work"' EXIT

base="${QUILLIMAR_WINEPREFIX:-$scripts/../build/wineprefix}"
[[ -f "$base/.quillimar-fonts-3" ]] || QUILLIMAR_WINEPREFIX="$base" bash "$scripts/wine-prefix.sh"
export WINEPREFIX="$base-update" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [[ ! -f "$WINEPREFIX/.quillimar-ready" ]]; then
  rm -rf "$WINEPREFIX"
  WINEPREFIX="$base" wineserver -k 2>/dev/null || true  # its registry is written out when it ends
  cp -a "$base" "$WINEPREFIX"
fi

# A test authority and a certificate for localhost signed by it.
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Quillimar test authority" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext -out server.pem 2>/dev/null
openssl x509 -in ca.pem -outform DER -out ca.der
wine "$program" --trust 'Z:'"${work//\//\\}"'\ca.der'

openssl ecparam -name prime256v1 -genkey -noout -out release.key
openssl ecparam -name prime256v1 -genkey -noout -out other.key
key=$(bash "$scripts/sign-update.sh" --public-key release.key)

# The new build: the same program with bytes of its own after it.
cp "$program" new.exe
printf 'the newer build' >>new.exe
cp new.exe tampered.exe
printf 'D' | dd of=tampered.exe bs=1 seek=$(($(stat -c %s new.exe) - 1)) conv=notrunc 2>/dev/null  # "build" ends "builD"
cmp -s new.exe tampered.exe && { echo "the tampered copy is the same"; exit 1; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# One case: serve its folder, run the program there, compare what it reported.
#   run_case NAME SIGNING_KEY SERVED_FILE URL_NAME EXPECTED_REPORT_PATTERN [PLACE]
run_case() {
  local name=$1 signer=$2 served=$3 url_name=$4 expected=$5 site="$work/$1/site" place=${6:-$work/$1/place}
  mkdir -p "$site" "$place"
  cp "$served" "$site/new.exe"
  cp "$program" "$place/Quillimar.exe"
  python3 "$here/https_server.py" "$site" server.pem server.key "$site/port" &
  server=$!
  for _ in $(seq 100); do [[ -f $site/port ]] && break; sleep 0.1; done
  local host="localhost:$(cat "$site/port")"
  QUILLIMAR_WEB_HOST=$host bash "$scripts/sign-update.sh" --out "$site/latest.json" \
    --url "https://$host/windows/$url_name" new.exe "$signer" 1.1 6 2>/dev/null
  wine "$place/Quillimar.exe" "$host" "$key" || fail "$name: the program failed"
  # The new copy runs on after the old one ended: wait for its last line (lines end in CR LF).
  for _ in $(seq 600); do grep -q -e '^cleaned' -e '^not cleaned' -e '^Update failed' "$place/report.txt" 2>/dev/null && break; sleep 0.1; done
  stop_server
  local report
  report=$(tr -d '\r' <"$place/report.txt" | tr '\n' '|')
  [[ $report =~ $expected ]] || fail "$name: reported $report"
  if [[ $name == install* ]]; then
    cmp -s "$place/Quillimar.exe" new.exe || fail "$name: the program file is not the new build"
    [[ ! -e $place/Quillimar.old.exe && ! -e $place/data/update ]] || fail "$name: the clean-up left files"
  else
    cmp -s "$place/Quillimar.exe" "$program" || fail "$name: the program file changed"
  fi
  echo "$name: $report"
}

run_case installs release.key new.exe new.exe '^newer 6\|(progress [0-9]+\|)*progress 100\|Update: .* checked and put in place; restarting\|updated\|cleaned\|$'
run_case tampered release.key tampered.exe new.exe '^newer 6\|.*Update failed: Rejected\(Hash\)\|$'
run_case wrong-signature other.key new.exe new.exe '^newer 6\|.*Update failed: Rejected\(Signature\)\|$'
run_case cut-short release.key new.exe short.exe '^newer 6\|.*Update failed: Network\(".+"\)\|$'
run_case missing release.key new.exe gone.exe '^newer 6\|Update failed: Network\("https://localhost:[0-9]+/windows/gone.exe answered 404"\)\|$'
run_case no-answer release.key new.exe hang.exe '^newer 6\|Update failed: Network\("waiting for localhost: .+"\)\|$'

cases=6
if [[ -n $installer ]]; then
  cases=7
  installed=$(windows_folder LOCALAPPDATA)/Programs/Quillimar
  rm -rf "$installed"  # this prefix outlives a run: start from a fresh install
  wine "$installer" /S || fail "installed: the installer exited $?"
  run_case installed release.key new.exe new.exe '^newer 6\|(progress [0-9]+\|)*progress 100\|Update: .* checked and put in place; restarting\|updated\|cleaned\|$' "$installed"
fi

if ((failures)); then echo "$failures of $cases cases failed"; exit 1; fi
echo "$cases passed, 0 failed"
