#!/usr/bin/env bash
# Under vcpkg's toolchain libepoxy is found through the pkgconf of vcpkg's host tools, not the
# first pkg-config on the PATH. A stand-in vcpkg tree holds a pkgconf that logs its calls and
# hands them to the system's pkg-config; the configure is given the variables that vcpkg's
# toolchain sets, with and without a host triplet. Without them the PATH's pkg-config stays.
# Usage: configure-vcpkg-test.sh SOURCE_DIR SCRATCH_DIR CMAKE_ARGUMENTS...
set -uo pipefail
source_dir=$1
scratch=$(mkdir -p "$2" && mktemp -d "$(cd "$2" && pwd)/run.XXXXXX") || exit 1
shift 2
real=$(command -v pkg-config || command -v pkgconf) || {
    echo "skipped: no pkg-config"
    exit 77
}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

library_only=(-DSPHERES_BUILD_DEMO=OFF -DSPHERES_BUILD_TESTS=OFF -DSPHERES_INSTALL=OFF)
# The toolchain sets VCPKG_TARGET_TRIPLET always, VCPKG_HOST_TRIPLET only when the user does.
cases=("host:-DVCPKG_TARGET_TRIPLET=x64-target -DVCPKG_HOST_TRIPLET=x64-host"
    "target:-DVCPKG_TARGET_TRIPLET=x64-target")
for case in "${cases[@]}"; do
    name=${case%%:*}
    read -ra triplets <<<"${case#*:}"
    tools=$scratch/$name/installed/x64-$name/tools/pkgconf
    mkdir -p "$tools"
    printf '#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' "$scratch/$name/calls" "$real" \
        >"$tools/pkgconf"
    chmod +x "$tools/pkgconf"
    if ! output=$(cmake -S "$source_dir" -B "$scratch/$name/build" "${library_only[@]}" \
        -DVCPKG_INSTALLED_DIR="$scratch/$name/installed" "${triplets[@]}" "$@" 2>&1); then
        fail "$name: the configure with a vcpkg tree failed: $output"
    fi
    grep -qx "PKG_CONFIG_EXECUTABLE:FILEPATH=$tools/pkgconf" "$scratch/$name/build/CMakeCache.txt" ||
        fail "$name: vcpkg's pkgconf is not the one taken: $(grep '^PKG_CONFIG_EXECUTABLE:' \
            "$scratch/$name/build/CMakeCache.txt")"
    grep -q "epoxy" "$scratch/$name/calls" 2>/dev/null ||
        fail "$name: vcpkg's pkgconf was not asked for epoxy"
    [[ $output != *"libepoxy not found"* ]] ||
        fail "$name: libepoxy was not found through it: $output"
done

if ! output=$(cmake -S "$source_dir" -B "$scratch/plain" "${library_only[@]}" "$@" 2>&1); then
    fail "the plain configure failed: $output"
fi
grep -q "^PKG_CONFIG_EXECUTABLE:FILEPATH=$scratch" "$scratch/plain/CMakeCache.txt" &&
    fail "a configure without vcpkg took the stand-in pkgconf"

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
rm -rf "$scratch"
echo "configure under vcpkg: all passed"
