#!/usr/bin/env bash
# Unpacks Debian's source packages of GLFW and libepoxy under DIR/src through a private apt
# configuration in DIR/apt, made from the system's own sources (nothing under /etc changes).
# Usage: scripts/windows/get-sources.sh DIR
# Runs again from where it stopped: an unpacked source tree is kept.
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
packages=(glfw3 libepoxy)

missing=()
for p in "${packages[@]}"; do
    [[ -f $dir/src/$p.done ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

for tool in apt-get dpkg-source python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "error: $tool is missing: run scripts/install-deps.sh --windows (Debian or Ubuntu)" >&2
        exit 1
    fi
done

apt=$dir/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
entries=$(python3 "$here/source-list.py" "$apt/etc")
if [[ $entries -eq 0 ]]; then
    echo "error: no Debian or Ubuntu entries in /etc/apt/sources.list*; apt-get source needs" \
        "the distribution's own archive" >&2
    exit 1
fi
cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/etc/sources.list";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Get::Only-Source "true";
CONF
export APT_CONFIG=$apt/apt.conf
if ! apt-get update -q >"$apt/update.log" 2>&1 || grep -qE "^E:|^W: Failed to fetch" "$apt/update.log"; then
    cat "$apt/update.log" >&2
    echo "error: apt-get update of the source lists failed (log: $apt/update.log)" >&2
    exit 1
fi

mkdir -p "$dir/src"
for p in "${missing[@]}"; do
    # A half-unpacked tree from an earlier run is removed first; downloads are kept.
    rm -rf "$dir/src/$p"
    downloads=$dir/src/$p.download
    mkdir -p "$downloads"
    status=0
    (cd "$downloads" && apt-get source -q --download-only "$p") >"$downloads.log" 2>&1 || status=$?
    # apt checks every file it got against the signed index, so what is here is Debian's.
    orig=$(find "$downloads" -maxdepth 1 -name "*.orig.tar.*" ! -name "*.asc" | head -1)
    work=$(mktemp -d "$dir/src/.$p.XXXXXX")
    if [[ $status -eq 0 ]]; then
        (cd "$work" && dpkg-source -x "$downloads"/*.dsc tree) >>"$downloads.log" 2>&1 || status=$?
    elif [[ -n $orig ]] && grep -q "debian.tar.*404" "$downloads.log"; then
        # Seen with a partial mirror: the upstream tarball of the same source package, without
        # Debian's packaging (which changes how Debian builds it, not the library).
        echo "note: the mirror has no Debian packaging for $p; building its upstream tarball" \
            "$(basename "$orig") from the same source package"
        mkdir "$work/tree"
        tar -xf "$orig" -C "$work/tree" --strip-components=1 && status=0
    fi
    if [[ $status -ne 0 || ! -d $work/tree ]]; then
        cat "$downloads.log" >&2
        rm -rf "$work"
        echo "error: apt-get source $p failed (log: $downloads.log)" >&2
        exit 1
    fi
    mv "$work/tree" "$dir/src/$p"
    rm -rf "$work"
    touch "$dir/src/$p.done"
done
