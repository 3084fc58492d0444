#!/usr/bin/env bash
# A clone whose path holds a space and letters beyond ASCII: copies the tree's files under
# ".../sp ace/ünï 日本/main" and runs the parent project's ways and the GL-free consumer tests
# from there, each building and installing below that path.
# Usage: spaced-path-test.sh SOURCE_DIR BUILD_DIR CONFIG SCRATCH_DIR CC CXX CXXFLAGS LDFLAGS NINJA
# BUILD_DIR is the build the consumer tests install. The copy is made in a new folder under
# SCRATCH_DIR, removed when every test passes and kept, for the logs, when one fails.
set -euo pipefail
source=$(cd "$1" && pwd -P)
build=$2 config=$3 cc=$5 cxx=$6 cxxflags=$7 ldflags=$8 ninja=$9
# shellcheck source=tests/support/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch.sh"
scratch=$(new_scratch "$4" spaced)
keep_scratch_on_failure "$scratch"
spaced="$scratch/sp ace/ünï 日本"
clone=$spaced/main
failures=0

# The tree's files as they are now: git's tracked and untracked ones in a clone, everything
# but build/ otherwise.
mkdir -p "$clone"
if [[ $(git -C "$source" rev-parse --show-toplevel 2>/dev/null) == "$source" ]]; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard) |
        while IFS= read -r -d '' file; do
            [[ -e $source/$file ]] && printf '%s\0' "$file"
        done | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$clone"
else
    (cd "$source" && tar --exclude=./build -cf - .) | tar -xf - -C "$clone"
fi

# Runs one test script of the copy, its output shown only when it fails.
check() {
    local name=$1 log
    shift
    log="$spaced/$name.log"
    if bash "$@" >"$log" 2>&1; then
        echo "$name: passed"
    else
        cat "$log" >&2
        echo "FAIL: $name in $clone (log: $log)" >&2
        failures=$((failures + 1))
    fi
}
for way in subdirectory fetchcontent shared package; do
    check "parent_$way" "$clone/tests/parent/parent-test.sh" "$way" "$clone" "$spaced/parent" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_MAKE_PROGRAM="$ninja"
done
for example in parts bmp2png; do
    check "install_${example}_consumer" "$clone/tests/install/consumer-test.sh" "$example" \
        "$build" "$config" "$spaced/$example" "$clone" "$cxx" "$cxxflags" "$ldflags" -G Ninja \
        -DCMAKE_MAKE_PROGRAM="$ninja"
done

if [[ $failures -ne 0 ]]; then
    echo "$failures of the tests failed under a path with spaces and non-ASCII letters" >&2
    exit 1
fi
echo "the parent and consumer tests pass under $clone"
