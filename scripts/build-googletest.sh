#!/usr/bin/env bash
# Builds GoogleTest and GoogleMock from Debian's sources (/usr/src/googletest) into a prefix,
# for builds that cannot link the system's copy: another C++ library, another target.
# Usage: scripts/build-googletest.sh BUILD_DIR PREFIX [CMAKE_ARGS...]
# Runs again from where it stopped; once installed (PREFIX/.googletest) it is left as it is.
set -euo pipefail
build=$1
prefix=$2
shift 2
source=/usr/src/googletest

if [[ -f $prefix/.googletest ]]; then
    exit 0
fi
if [[ ! -f $source/CMakeLists.txt ]]; then
    echo "error: $source is missing: install Debian's googletest package (apt-get install googletest)" >&2
    exit 1
fi
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON "$@" >/dev/null
cmake --build "$build"
cmake --install "$build" >/dev/null
touch "$prefix/.googletest"
