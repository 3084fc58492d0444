#!/usr/bin/env bash
# Runs the benchmarks of a build made with -DSPHERES_BUILD_BENCH=ON and prints their ratio
# tables: CPU figures first, then GL figures on a private Xvfb.
# Usage: scripts/run-bench.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
root=$(realpath "$(dirname "$0")/..")

# The benchmark library's notes on the machine go to stderr; it is shown only when a run fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run() {
    local status=0
    "$@" 2>"$log" || status=$?
    if [[ $status -ne 0 ]]; then
        cat "$log" >&2
        echo "error: $* failed with status $status" >&2
        exit "$status"
    fi
}

# Repetitions of all benchmarks run in random order, so that a busy machine's slow spells
# spread over each figure and its floor alike; the table shows medians.
run "$build/bench/bench_cpu" --benchmark_enable_random_interleaving=true
echo
run "$root/scripts/with-xvfb.sh" "$build/bench/bench_gl" --benchmark_enable_random_interleaving=true
