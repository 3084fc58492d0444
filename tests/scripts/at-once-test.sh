#!/usr/bin/env bash
# Two runs of the script tests that work in scratch folders (the parent projects, the installed
# package's consumers, the format and configure checks), at once in one build folder: each run
# must pass, as when two make test-unit of one tree run side by side.
# Usage: at-once-test.sh BUILD_DIR CTEST
set -uo pipefail
build=$1
ctest=$2
tests='^(parent_subdirectory|parent_package|install_parts_consumer|format_check_script|configure_without_tests)$'
if [[ -z $(cd "$build" && "$ctest" -N -R "$tests" | grep -E '^ +Test +#') ]]; then
    echo "skipped: none of the script tests is registered in $build"
    exit 77
fi
logs=$(mktemp -d "$(cd "$build" && pwd)/at-once.XXXXXX") || exit 1
for run in 1 2; do
    (cd "$build" && "$ctest" -R "$tests" -j 2 --output-on-failure >"$logs/$run.log" 2>&1) &
done
failures=0
for _ in 1 2; do
    if ! wait -n; then
        failures=$((failures + 1))
    fi
done
if [[ $failures -ne 0 ]]; then
    echo "FAIL: $failures of the two runs at once failed (logs in $logs):" >&2
    grep -h -E 'Failed|FAIL' "$logs"/*.log >&2
    exit 1
fi
rm -rf "$logs"
echo "script tests at once: both runs passed"
