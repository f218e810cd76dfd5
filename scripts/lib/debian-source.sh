# For the set-up steps that build a library from a Debian source package, fetched through apt
# itself (signed index, checked hashes) with a private sources list, state and cache, so the
# system's apt settings are untouched; the mirror is the one the system's apt uses.

# flavours_built ROOT LIBRARY FLAVOUR...: each flavour's build of LIBRARY is in ROOT/FLAVOUR/lib,
# with the version it was built from beside it.
flavours_built() {
  local root=$1 library=$2 flavour
  shift 2
  for flavour; do [[ -f "$root/$flavour/.version" && -f "$root/$flavour/lib/$library" ]] || return 1; done
}

# The first Debian mirror (or security mirror) the system's apt uses, for the given label.
debian_system_mirror() {
  apt-get indextargets --format '$(LABEL) $(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
    awk -v label="$1" '$1 == label { print $2; exit }'
}

# debian_source_fetch RELEASE PACKAGE WORK: the newest version of PACKAGE that RELEASE's
# suites list and the mirror actually serves, downloaded into WORK/fetched. Fails (with
# apt's logs on standard error) when none can be fetched.
debian_source_fetch() {
  local release=$1 package=$2 work=$3 mirror security apt_dir
  mirror=$(debian_system_mirror Debian)
  security=$(debian_system_mirror Debian-Security)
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
  for version in $(apt-cache "${options[@]}" madison "$package" | awk -F' *[|] *' '$3 ~ /Sources/ { print $2 }'); do
    rm -rf "$work/fetched" && mkdir -p "$work/fetched"
    (cd "$work/fetched" && apt-get "${options[@]}" source --download-only "$package=$version") \
      >>"$apt_dir/source.log" 2>&1 && return 0
  done
  echo "setup: no $package source of Debian's $release could be fetched:" >&2
  cat "$apt_dir/update.log" "$apt_dir/source.log" >&2 2>/dev/null
  return 1
}

# debian_source_unpack PACKAGE WORK DEST: the upstream tarball fetched into WORK/fetched,
# unpacked into DEST (replaced), with Debian's version in DEST/.debian-version.
debian_source_unpack() {
  local package=$1 work=$2 dest=$3 tarball debian_version
  tarball=$(ls "$work"/fetched/"$package"_*.orig.tar.* 2>/dev/null | grep -v "\.asc$" | head -1)
  [[ -n "$tarball" ]] || return 1
  debian_version=$(sed -n 's/^Version: //p' "$work"/fetched/"$package"_*.dsc | head -1)
  rm -rf "$dest" && mkdir -p "$dest"
  tar -xf "$tarball" -C "$dest" --strip-components=1 --no-same-owner
  echo "$debian_version" >"$dest/.debian-version"
}
