#!/usr/bin/env bash
# A machine with only what running needs: without GoogleTest a plain configure succeeds with
# the tests off and says what to install; asking for the tests then stops with that advice.
# Usage: configure-without-tests-test.sh SOURCE_DIR SCRATCH_DIR CMAKE_ARGUMENTS...
# The builds are made in a new folder under SCRATCH_DIR, removed at the end.
set -uo pipefail
source_dir=$1
scratch=$(mkdir -p "$2" && mktemp -d "$(cd "$2" && pwd)/run.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
shift 2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

output=$(cmake -S "$source_dir" -B "$scratch/plain" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "the plain configure failed ($status): $output"
[[ $output == *"Tests are off"*"install-deps.sh --test"*"-DSPHERES_BUILD_TESTS=ON"* ]] ||
    fail "no message that the tests are off and how to get them: $output"
grep -qx 'SPHERES_BUILD_TESTS:BOOL=OFF' "$scratch/plain/CMakeCache.txt" ||
    fail "SPHERES_BUILD_TESTS is not OFF in the cache"
[[ ! -d $scratch/plain/tests ]] || fail "the tests' folder was configured"
cmake --build "$scratch/plain" --target help 2>&1 | grep -qw spheres ||
    fail "the demo is not among the build's targets"

output=$(cmake -S "$source_dir" -B "$scratch/asked" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DSPHERES_BUILD_TESTS=ON "$@" 2>&1)
[[ $? -ne 0 && $output == *GoogleTest*"install-deps.sh --test"* ]] ||
    fail "asking for the tests without GoogleTest should stop and name the installer: $output"

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "configure without the test libraries: all passed"
