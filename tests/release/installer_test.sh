#!/usr/bin/env bash
# The installer under Wine, in a copy of the test prefix of its own: a silent install puts the
# program and its notices, its Start menu entry and its Installed-apps entry in place; the installed program
# starts and stays; a second install over it while it runs asks it to quit, replaces it and
# keeps the settings; the silent uninstall has the program forget its Wi-Fi profiles, removes
# what is ours and keeps the person's settings, log and received files.
#   installer_test.sh SCRIPTS_FOLDER RELEASE_FOLDER
set -euo pipefail

if [[ ${1:-} != --steps ]]; then
  scripts=$(realpath "$1") release=$(realpath "$2")
  base="${QUILLIMAR_WINEPREFIX:-$scripts/../build/wineprefix}"
  [[ -f "$base/.quillimar-fonts-3" ]] || QUILLIMAR_WINEPREFIX="$base" bash "$scripts/wine-prefix.sh"
  export WINEPREFIX="$base-install" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  WINEPREFIX="$base" wineserver -k 2>/dev/null || true  # its registry is written out when it ends
  cp -a "$base" "$WINEPREFIX"
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  status=0
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --steps "$release" || status=$?
  exit $status
fi

release=$2
installer=$(ls "$release"/Quillimar-*-setup.exe)
version=$(basename "$installer" | sed 's/^Quillimar-\(.*\)-setup\.exe$/\1/')
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
source "$(cd "$(dirname "$0")" && pwd)/../support/windows_folder.sh"
local_data=$(windows_folder LOCALAPPDATA)
roaming=$(windows_folder APPDATA)
installed=$local_data/Programs/Quillimar
shortcut=$roaming/Microsoft/Windows/Start\ Menu/Programs/Quillimar.lnk
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillimar'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
value_of() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"; }
running() { pgrep -f 'Programs.Quillimar.Quillimar\.exe' >/dev/null; }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
python3 -m zipfile -e "$release"/Quillimar-*-portable.zip "$unpacked"

# A silent install.
wine "$installer" /S || fail "the installer exited $?"
for file in Quillimar.exe quillimar-cli.exe THIRD-PARTY-NOTICES.txt "Uninstall Quillimar.exe"; do
  [[ -f $installed/$file ]] || fail "$file is not in $installed"
done
for file in Quillimar.exe THIRD-PARTY-NOTICES.txt; do
  cmp -s "$installed/$file" "$unpacked/Quillimar-$version/$file" || fail "the installed $file is not the release's"
done
[[ -f $shortcut ]] || fail "no Start menu entry"
[[ $(value_of "$key" DisplayName) == Quillimar ]] || fail "Installed apps: no name"
[[ $(value_of "$key" DisplayVersion) == "$version" ]] || fail "Installed apps: version $(value_of "$key" DisplayVersion)"
[[ $(value_of "$key" Publisher) == Quillimar ]] || fail "Installed apps: no publisher"
[[ $(value_of "$key" DisplayIcon) == *'\Programs\Quillimar\Quillimar.exe,0' ]] || fail "Installed apps: no icon"
[[ $(value_of "$key" QuietUninstallString) == *'Uninstall Quillimar.exe" /S' ]] || fail "Installed apps: no silent uninstall"
[[ $(value_of "$key" EstimatedSize) =~ ^0x0*[1-9a-f] ]] || fail "Installed apps: no size"

# The installed program starts, with settings of the person's own, and stays in the tray.
mkdir -p "$local_data/Quillimar"
printf '{"name":"Installer test PC"}' >"$local_data/Quillimar/settings.json"
wine "$installed/Quillimar.exe" &
for _ in $(seq 100); do [[ -f $local_data/Quillimar/Quillimar\ log.txt ]] && break; sleep 0.2; done
sleep 2
running || fail "the installed program did not stay running"

# An install over the running copy asks it to quit first.
wine "$installer" /S || fail "the second install exited $?"
if running; then
  fail "the running copy was not asked to quit"
  pkill -f 'Programs.Quillimar.Quillimar\.exe'
fi
wait || true
grep -q '"name": *"Installer test PC"' "$local_data/Quillimar/settings.json" || fail "the settings changed"
[[ -f $installed/Quillimar.exe && -f $shortcut ]] || fail "the second install left no program"

# What belongs to the person stays after the uninstall.
mkdir -p "$local_data/received"
echo kept >"$local_data/received/photo.jpg"
wine reg add "$run_key" /v Quillimar /d "\"$installed\\Quillimar.exe\" --startup" /f >/dev/null 2>&1
wine "$installed/Uninstall Quillimar.exe" /S || fail "the uninstaller exited $?"
# The uninstaller runs on from a copy of itself, so its own file can go; it removes the folder
# before the Start menu entry and the registry values, so the wait is for all of them.
uninstalled() {
  [[ ! -e $installed && ! -e $shortcut ]] && ! wine reg query "$key" >/dev/null 2>&1 &&
    [[ -z $(value_of "$run_key" Quillimar) ]]
}
for _ in $(seq 150); do uninstalled && break; sleep 0.2; done
[[ ! -e $installed/THIRD-PARTY-NOTICES.txt ]] || fail "the notices are still there"
[[ ! -e $installed ]] || fail "the program folder is still there: $(ls "$installed")"
[[ ! -e $shortcut ]] || fail "the Start menu entry is still there"
wine reg query "$key" >/dev/null 2>&1 && fail "the Installed-apps entry is still there"
[[ -z $(value_of "$run_key" Quillimar) ]] || fail "the start-at-sign-in value is still there"
[[ -f $local_data/Quillimar/settings.json && -f $local_data/Quillimar/Quillimar\ log.txt ]] ||
  fail "the settings or the log went"
[[ -f $local_data/received/photo.jpg ]] || fail "a received file went"
grep -aq "Uninstall: forgot [0-9]* Wi-Fi profile" "$local_data/Quillimar/Quillimar log.txt" ||
  fail "the uninstaller did not have the program forget its Wi-Fi profiles"

((failures == 0)) && echo "installed, upgraded and uninstalled as expected"
exit $((failures > 0))
