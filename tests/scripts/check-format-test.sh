#!/usr/bin/env bash
# The formatting check on a scratch tree (no git): a misformatted file fails it and is named,
# a formatted one passes and is not; --fix leaves a tree that passes.
# Usage: check-format-test.sh SOURCE_DIR SCRATCH_DIR (the tree is made in a new folder under it)
set -uo pipefail
script=$1/scripts/check-format.sh
scratch=$(mkdir -p "$2" && mktemp -d "$(cd "$2" && pwd)/tree.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$scratch/src" "$scratch/build"
cp "$1/.clang-format" "$scratch/"
printf 'int twice(int x) {\n    return 2 * x;\n}\n' >"$scratch/src/Good.cpp"
printf 'int  half(int x){return x/2;}\n' >"$scratch/src/Bad.h"
# Build folders are not the tree's code.
printf 'int  ignored(){return 0;}\n' >"$scratch/build/Generated.cpp"

output=$(bash "$script" "$scratch" 2>&1)
status=$?
[[ $status -eq 77 ]] && {
    echo "$output"
    exit 77
}
[[ $status -eq 1 ]] || fail "a misformatted file should fail the check: status $status: $output"
[[ $output == *src/Bad.h* ]] || fail "the misformatted file is not named: $output"
[[ $output != *Good.cpp* && $output != *Generated.cpp* ]] || fail "names other files: $output"

bash "$script" --fix "$scratch" || fail "--fix failed"
output=$(bash "$script" "$scratch" 2>&1) || fail "the check fails after --fix: $output"
[[ $(cat "$scratch/build/Generated.cpp") == 'int  ignored(){return 0;}' ]] ||
    fail "--fix changed a file in build/"

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "format check: all passed"
