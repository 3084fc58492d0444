#!/usr/bin/env bash
# Under vcpkg's toolchain libepoxy is found through the pkgconf of vcpkg's host tools, not the
# first pkg-config on the PATH. A stand-in vcpkg tree holds a pkgconf that logs its calls and
# hands them to the system's pkg-config; the configure is given the two variables that vcpkg's
# toolchain sets. Without them the PATH's pkg-config stays in use.
# Usage: configure-vcpkg-test.sh SOURCE_DIR SCRATCH_DIR CMAKE_ARGUMENTS...
set -uo pipefail
source_dir=$1
scratch=$2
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

rm -rf "$scratch"
tools=$scratch/installed/x64-host/tools/pkgconf
mkdir -p "$tools"
printf '#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' "$scratch/calls" "$real" >"$tools/pkgconf"
chmod +x "$tools/pkgconf"
library_only=(-DSPHERES_BUILD_DEMO=OFF -DSPHERES_BUILD_TESTS=OFF -DSPHERES_INSTALL=OFF)

if ! output=$(cmake -S "$source_dir" -B "$scratch/vcpkg" "${library_only[@]}" \
    -DVCPKG_INSTALLED_DIR="$scratch/installed" -DVCPKG_HOST_TRIPLET=x64-host "$@" 2>&1); then
    fail "the configure with a vcpkg tree failed: $output"
fi
grep -qx "PKG_CONFIG_EXECUTABLE:FILEPATH=$tools/pkgconf" "$scratch/vcpkg/CMakeCache.txt" ||
    fail "vcpkg's pkgconf is not the one taken: $(grep '^PKG_CONFIG_EXECUTABLE' "$scratch/vcpkg/CMakeCache.txt")"
grep -q "epoxy" "$scratch/calls" 2>/dev/null || fail "vcpkg's pkgconf was not asked for epoxy"
[[ $output != *"libepoxy not found"* ]] || fail "libepoxy was not found through it: $output"

if ! output=$(cmake -S "$source_dir" -B "$scratch/plain" "${library_only[@]}" "$@" 2>&1); then
    fail "the plain configure failed: $output"
fi
grep -q "^PKG_CONFIG_EXECUTABLE:FILEPATH=$scratch" "$scratch/plain/CMakeCache.txt" &&
    fail "a configure without vcpkg took the stand-in pkgconf"
rm -rf "$scratch"

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "configure under vcpkg: all passed"
