#!/usr/bin/env bash
# The workflow check (scripts/check-workflows.sh) over every workflow in .github/workflows, then
# over a broken workflow, which it must reject with each of its mistakes named (so that a
# linter that reports nothing cannot pass). actionlint goes into SCRATCH_DIR.
# Usage: actionlint-test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
source_dir=$1
scratch=$2
for tool in node npm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (scripts/install-deps.sh --test installs Node.js and npm)"
        exit 77
    fi
done

check=(env ACTIONLINT_DIR="$scratch" bash "$source_dir/scripts/check-workflows.sh")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

shopt -s nullglob
workflows=("$source_dir"/.github/workflows/*.yml "$source_dir"/.github/workflows/*.yaml)
if [[ ${#workflows[@]} -eq 0 ]]; then
    fail "no workflow in $source_dir/.github/workflows"
elif ! "${check[@]}" "${workflows[@]}"; then
    fail "actionlint found mistakes in the workflows (above)"
fi

output=$("${check[@]}" "$source_dir/tests/ci/fixtures/broken-workflow.yml" 2>&1)
status=$?
[[ $status -eq 1 ]] || fail "the broken workflow: exit status $status, not 1: $output"
for kind in job-needs expression runner-label; do
    [[ $output == *"[$kind]"* ]] || fail "the broken workflow: no [$kind] finding in: $output"
done

[[ $failures -eq 0 ]] && echo "actionlint: all checks passed"
exit $((failures > 0))
