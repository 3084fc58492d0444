#!/usr/bin/env bash
# The workflow check on scratch files: a workflow with a mistake fails it and the finding names
# the file and line, a sound one passes, and a file that is not there is an error of its own.
# Usage: check-workflows-test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
script=$1/scripts/check-workflows.sh
scratch=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$scratch" && mkdir -p "$scratch"
cat >"$scratch/good.yml" <<'YAML'
on: push
jobs:
  build:
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
      - run: echo "${{ github.sha }}"
YAML
# An expression property that does not exist, on line 7.
sed 's/github\.sha/github.shaa/' "$scratch/good.yml" >"$scratch/bad.yml"

output=$(bash "$script" "$scratch/good.yml" 2>&1) || fail "a sound workflow fails: $output"
output=$(bash "$script" "$scratch/bad.yml" 2>&1)
status=$?
[[ $status -eq 1 ]] || fail "a workflow with a mistake should fail with 1: status $status: $output"
[[ $output == *"bad.yml:7:"*shaa* ]] || fail "the finding does not name the file, line and mistake: $output"
output=$(bash "$script" "$scratch/missing.yml" 2>&1)
status=$?
[[ $status -eq 2 ]] || fail "a missing file should fail with 2: status $status: $output"

[[ $failures -eq 0 ]] && echo "check-workflows: all cases pass"
exit $((failures > 0))
