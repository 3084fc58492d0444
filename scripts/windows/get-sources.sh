#!/usr/bin/env bash
# Unpacks Debian's source packages of GLFW and libepoxy (or the SOURCE_PACKAGEs given) under
# DIR/src through a private apt configuration in DIR/apt, made from the system's own sources
# (nothing under /etc changes; SPHERES_ETC_APT names another folder laid out like /etc/apt).
# Usage: scripts/windows/get-sources.sh DIR [SOURCE_PACKAGE...]
# Runs again from where it stopped: an unpacked source tree is kept.
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
packages=(glfw3 libepoxy)
[[ $# -eq 0 ]] || packages=("$@")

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
if ! entries=$(python3 "$here/source-list.py" "$apt/etc" "${SPHERES_ETC_APT:-/etc/apt}"); then
    echo "error: could not turn the apt sources in ${SPHERES_ETC_APT:-/etc/apt} into source" \
        "entries under $apt/etc (scripts/windows/source-list.py failed)" >&2
    exit 1
fi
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

# Whether apt found no Debian packaging (the debian.tar.*) for the source package: a 404 from
# a partial mirror, a missing file in a local one. Any other failure is not taken for this.
packaging_missing() {
    grep -qE "^E: Failed to fetch [^ ]+\.debian\.tar\.[^ ]+ +(404 |.*No such file or directory)" "$1"
}

# Prints the path of the upstream tarball that the .dsc in DOWNLOADS names, once its SHA-256
# is the one the .dsc gives; otherwise why not. That .dsc is the only one there and apt has
# checked it against the signed index. A download that failed apt's check is *.FAILED.
verified_upstream_tarball() {
    local dscs=("$1"/*.dsc) hash name
    if [[ ${#dscs[@]} -ne 1 || ! -f ${dscs[0]} ]]; then
        echo "there is no single .dsc that passed apt's check"
        return 1
    fi
    read -r hash _ name < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
        on && $3 ~ /\.orig\.tar\.[a-z0-9]+$/ { print; exit }' "${dscs[0]}") || true
    if [[ -z $name || $name == */* ]]; then
        echo "$(basename "${dscs[0]}") names no upstream tarball"
        return 1
    fi
    if [[ ! -f $1/$name || $(sha256sum <"$1/$name" | cut -d' ' -f1) != "$hash" ]]; then
        echo "no $name has the SHA-256 of $(basename "${dscs[0]}")'s Checksums-Sha256"
        return 1
    fi
    echo "$1/$name"
}

mkdir -p "$dir/src"
for p in "${missing[@]}"; do
    # A half-unpacked tree from an earlier run is removed first, and so are its downloads:
    # what is left here after apt has run is then what apt fetched and checked in this run.
    rm -rf "$dir/src/$p"
    downloads=$dir/src/$p.download
    rm -rf "$downloads"
    mkdir -p "$downloads"
    status=0
    (cd "$downloads" && apt-get source -q --download-only "$p") >"$downloads.log" 2>&1 || status=$?
    work=$(mktemp -d "$dir/src/.$p.XXXXXX")
    if [[ $status -eq 0 ]]; then
        # dpkg-source checks every file against the .dsc's checksums as well.
        (cd "$work" && dpkg-source -x "$downloads"/*.dsc tree) >>"$downloads.log" 2>&1 || status=$?
    elif packaging_missing "$downloads.log"; then
        if ! orig=$(verified_upstream_tarball "$downloads"); then
            rm -rf "$work"
            echo "error: $p: the mirror has no Debian packaging, and $orig (log: $downloads.log)" >&2
            exit 1
        fi
        # The upstream tarball of the same source package, without Debian's packaging (which
        # changes how Debian builds it, not the library).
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
