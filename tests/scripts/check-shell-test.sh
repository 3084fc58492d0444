#!/usr/bin/env bash
# The ShellCheck check on a scratch tree (no git): a faulty script fails it and is named, with
# or without the .sh ending; a clean one, a script of another language and anything in a build
# folder are not named.
# Usage: check-shell-test.sh SOURCE_DIR SCRATCH_DIR (the tree is made in a new folder under it)
set -uo pipefail
script=$1/scripts/check-shell.sh
scratch=$(mkdir -p "$2" && mktemp -d "$(cd "$2" && pwd)/tree.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$scratch/scripts" "$scratch/tools" "$scratch/build"
# A cd that may fail goes on in the wrong folder: SC2164.
faulty="cd somewhere"
clean="cd somewhere || exit 1"
printf '#!/usr/bin/env bash\n%s\n' "$clean" >"$scratch/scripts/good.sh"
printf '#!/usr/bin/env bash\n%s\n' "$faulty" >"$scratch/scripts/bad.sh"
printf '#!/bin/sh\n%s\n' "$faulty" >"$scratch/tools/runner"
printf '#!/usr/bin/env python3\nimport sys\n%s\n' "$faulty" >"$scratch/tools/helper"
printf '#!/usr/bin/env bash\n%s\n' "$faulty" >"$scratch/build/generated.sh"

output=$(bash "$script" "$scratch" 2>&1)
status=$?
[[ $status -eq 77 ]] && {
    echo "$output"
    exit 77
}
[[ $status -eq 1 ]] || fail "faulty scripts should fail the check: status $status: $output"
for name in scripts/bad.sh tools/runner; do
    [[ $output == *"In $name line"* ]] || fail "the faulty $name is not named: $output"
done
[[ $output != *good.sh* && $output != *helper* && $output != *generated.sh* ]] ||
    fail "names a clean script, a Python one or one in build/: $output"

printf '#!/usr/bin/env bash\n%s\n' "$clean" >"$scratch/scripts/bad.sh"
printf '#!/bin/sh\n%s\n' "$clean" >"$scratch/tools/runner"
output=$(bash "$script" "$scratch" 2>&1) || fail "the check fails on clean scripts: $output"
[[ $output == "3 shell scripts pass ShellCheck" ]] || fail "not the three scripts: $output"

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "shell check: all passed"
