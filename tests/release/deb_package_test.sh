#!/usr/bin/env bash
# The Linux package made from the build: its fields and dependencies, exactly the files it
# should hold, its desktop entry, metainfo and icons as the desktop's own tools read them, its
# copyright file, changelog and manual pages as Debian wants them, no error or warning from
# lintian, and an install and
# removal that leave nothing behind.
#
# The install goes into an empty root with a dpkg database of its own (dpkg --root): it takes a
# fraction of a second and no download, where a chroot of Debian takes minutes and a mirror. The
# root has none of the libraries, so dpkg is told to go on without them, and apt shows instead
# that Debian's packages satisfy every dependency.
#   deb_package_test.sh SOURCE BUILD APP_ID
set -u
source=$(realpath "$1") build=$(realpath "$2") id=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

bash "$source/scripts/package.sh" deb --out "$work/out" "$build" >"$work/made" 2>&1 ||
  { cat "$work/made"; echo "packaging failed"; exit 1; }
version=$(sed -n 's/^project(Quillimar VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
deb=$work/out/quillimar_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "no $(basename "$deb"), only: $(ls "$work/out")"; exit 1; }

# The control fields; the dependencies are Debian's packages of the libraries the programs link.
[[ $(dpkg-deb -f "$deb" Package) == quillimar ]] || fail "package name $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version)"
for field in Maintainer Section Description Homepage; do
  [[ -n $(dpkg-deb -f "$deb" "$field") ]] || fail "no $field field"
done
depends=$(dpkg-deb -f "$deb" Depends)
depended=" $(sed 's/ *([^)]*)//g; s/,/ /g' <<<"$depends") "
for library in libc6 libstdc++6 libqt6widgets6; do
  [[ $depended == *" $library "* ]] || fail "Depends lacks $library: $depends"
done
apt-get install --simulate "$deb" >"$work/apt" 2>&1 ||
  { fail "apt cannot satisfy Depends: $depends"; cat "$work/apt"; }

# Exactly these files, root's, under /usr.
expected=(usr/bin/quillimar usr/bin/quillimar-desktop usr/share/applications/$id.desktop
  usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/doc/quillimar/copyright usr/share/doc/quillimar/changelog.gz
  usr/share/man/man1/quillimar.1.gz usr/share/man/man1/quillimar-desktop.1.gz)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png"); done
dpkg-deb -c "$deb" >"$work/contents"
held=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | sort)
[[ $held == "$(printf '%s\n' "${expected[@]}" | sort)" ]] ||
  fail "the package holds other files:$(diff <(printf '%s\n' "${expected[@]}" | sort) - <<<"$held")"
awk '$2 != "root/root"' "$work/contents" | grep . && fail "files not owned by root"
awk '$1 !~ /^d/ && $6 ~ /doc/ && $1 != "-rw-r--r--"' "$work/contents" | grep . && fail "documents not readable by all"

# What the desktop reads, as its tools read it.
files=$work/files
dpkg-deb -x "$deb" "$files"
desktop_file=$files/usr/share/applications/$id.desktop
desktop-file-validate "$desktop_file" >"$work/validated" 2>&1 && [[ ! -s $work/validated ]] ||
  { fail "desktop-file-validate:"; cat "$work/validated"; }
appstreamcli validate --no-net "$files/usr/share/metainfo/$id.metainfo.xml" >"$work/validated" 2>&1 ||
  { fail "appstreamcli validate:"; cat "$work/validated"; }
appstreamcli validate-tree --no-net "$files" >"$work/validated" 2>&1 ||
  { fail "appstreamcli validate-tree (the metainfo beside its desktop entry):"; cat "$work/validated"; }
grep -qx "Icon=$id" "$desktop_file" || fail "the desktop entry shows another icon than $id"
# It says what the program does in every language the program speaks.
for catalogue in "$source"/src/core/i18n/catalogues/*.txt; do
  language=$(basename "$catalogue" .txt)
  [[ $language == en ]] && key=Comment || key="Comment[$(sed 's/-Hans/_CN/; s/-Hant/_TW/' <<<"$language")]"
  awk -v key="$key=" 'index($0, key) == 1 && length($0) > length(key) { found = 1 } END { exit !found }' \
    "$desktop_file" || fail "the desktop entry has no $key"
done
update-desktop-database "$files/usr/share/applications"
grep -qxF "x-scheme-handler/quillimar=$id.desktop;" "$files/usr/share/applications/mimeinfo.cache" ||
  fail "quillimar: links are not handed to the program"
for size in "${sizes[@]}"; do
  drawn=$(identify -format '%wx%h' "$files/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
  [[ $drawn == "${size}x$size" ]] || fail "the ${size}x$size icon is $drawn"
done
rsvg-convert -w 256 -h 256 "$files/usr/share/icons/hicolor/scalable/apps/$id.svg" -o "$work/scalable.png" &&
  difference=$(compare -metric RMSE "$work/scalable.png" "$files/usr/share/icons/hicolor/256x256/apps/$id.png" \
    null: 2>&1 | sed 's/.*(\(.*\))/\1/')
awk -v d="${difference:-1}" 'BEGIN { exit !(d < 0.05) }' || fail "the scalable icon is another picture ($difference)"

# The copyright file names Quillimar's own code and every part of others built in, with the version
# the set-up fetched; Apache 2.0, which Debian keeps, is referred to, not repeated.
copyright=$files/usr/share/doc/quillimar/copyright
grep -qxF "Quillimar's own code: Copyright the Quillimar developers." "$copyright" || fail "copyright: no line for our own code"
parts=(ZXing-cpp:zxing "JSON for Modern C++:" CLI11: stb:)
# The programs carry OpenSSL's libcrypto when they link the one the set-up built.
grep -q "^OPENSSL_CRYPTO_LIBRARY:FILEPATH=$source/third_party/openssl/" "$build/CMakeCache.txt" &&
  parts+=(OpenSSL:openssl)
for part in "${parts[@]}"; do
  name=${part%%:*} fetched=${part#*:}
  grep -q "^$name [0-9]" "$copyright" || fail "copyright: $name is not named with its version"
  if [[ -n $fetched ]]; then
    fetched_version=$(cat "$source/third_party/$fetched/source/.debian-version")
    grep -qF "source package of version $fetched_version." "$copyright" ||
      fail "copyright: $name is not named as fetched ($fetched_version)"
  fi
done
grep -qxF "On Debian systems the full text of this licence is in /usr/share/common-licenses/Apache-2.0." "$copyright" ||
  fail "copyright: Apache 2.0 is not referred to Debian's copy"
grep -q "TERMS AND CONDITIONS FOR USE" "$copyright" && fail "copyright: Apache 2.0's text is repeated"
# The changelog of a package of our own making: its latest entry is this version, compressed with
# gzip -9n (the header holds no file name and no time, and says "best compression").
changelog=$files/usr/share/doc/quillimar/changelog.gz
header=$(od -A n -t x1 -N 9 "$changelog" | tr -d ' \n')
[[ $header == 1f8b08000000000002 ]] || fail "changelog.gz is not compressed as gzip -9n does it: $header"
[[ $(zcat "$changelog" | dpkg-parsechangelog -l - -S Source) == quillimar ]] || fail "changelog: not quillimar's"
[[ $(zcat "$changelog" | dpkg-parsechangelog -l - -S Version) == "$version" ]] ||
  fail "changelog: its latest entry is not version $version"
lintian "$deb" >"$work/lintian" 2>&1 || { fail "lintian did not run through:"; cat "$work/lintian"; }
grep -E '^(E|W):' "$work/lintian" && fail "lintian reports errors or warnings"
# The manual pages render without a complaint, and the console program's has each of its
# commands, as its help lists them.
for page in quillimar quillimar-desktop; do
  rendered=$(MANWIDTH=80 man --warnings -l "$files/usr/share/man/man1/$page.1.gz" 2>"$work/man-warnings")
  [[ -s $work/man-warnings ]] && fail "man warns of $page.1: $(cat "$work/man-warnings")"
  [[ $rendered == *"SEE ALSO"* ]] || fail "$page.1 does not render"
done
commands=$("$build/src/cli/quillimar" --help | sed -n '/^commands:/,/^$/s/^  \([a-z-]*\( [a-z][a-z]*\)\?\)  .*/\1/p')
[[ -n $commands ]] || fail "no commands in the console program's help"
while read -r command; do
  zgrep -qx ".SS $(sed 's/-/\\\\-/g' <<<"$command")" "$files/usr/share/man/man1/quillimar.1.gz" ||
    fail "quillimar.1 lacks the command $command"
done <<<"$commands"

# Installed into an empty root and removed.
root=$work/root
mkdir -p "$root"/var/lib/dpkg/{info,updates,triggers}
touch "$root"/var/lib/dpkg/{status,available}
in_root() { dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@" >"$work/dpkg" 2>&1; }
in_root --force-depends --install "$deb" || { fail "dpkg --install:"; cat "$work/dpkg"; }
[[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' quillimar) == "install ok installed" ]] ||
  fail "not installed"
for path in "${expected[@]}"; do [[ -f $root/$path ]] || fail "/$path was not installed"; done
"$root/usr/bin/quillimar" version 2>&1 | grep -q "^Quillimar $version " || fail "the installed console program does not run"
in_root --remove quillimar || { fail "dpkg --remove:"; cat "$work/dpkg"; }
dpkg-query --admindir="$root/var/lib/dpkg" -W quillimar >/dev/null 2>&1 && fail "still known after removal"
left=$(cd "$root" && find . -mindepth 1 -not -path ./var -not -path ./var/lib -not -path './var/lib/dpkg*')
[[ -z $left ]] || fail "left after removal: $left"

((failures == 0)) && echo "the package installs, validates and removes cleanly"
exit $((failures > 0))
