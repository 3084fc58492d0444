#!/usr/bin/env bash
# Records the demo's GL calls with apitrace on a private Xvfb, from start-up through the first
# drawn frame and an Escape, and compares them with the expected list (compare-calls.py).
# Usage: call-trace.sh SPHERES_EXECUTABLE SOURCE_DIR OUTPUT_DIR
# Leaves the trace, its dump and the demo's output in OUTPUT_DIR. Exits 77 (a skip) when
# apitrace is not installed.
set -euo pipefail

exe=$(realpath "$1")
source_dir=$(realpath "$2")
out=$3
here=$source_dir/tests/app/trace
if ! command -v apitrace >/dev/null; then
    echo "SKIP: apitrace is not installed (Debian: apt-get install apitrace)"
    exit 77
fi
# The run records in a folder of its own, so that two runs at once do not write one trace, and
# puts it in OUTPUT_DIR's place when it ends.
# shellcheck source=tests/support/scratch.sh
source "$source_dir/tests/support/scratch.sh"
private_output "$out"
source "$source_dir/scripts/xvfb.sh"
tracer_pid=""
cleanup() {
    if [[ -n $tracer_pid ]]; then
        kill "$tracer_pid" 2>/dev/null || true
    fi
    stop_xvfb
    publish_output
}
trap cleanup EXIT
start_xvfb

# apitrace starts the demo as its child, whose window is looked for.
(cd "$source_dir/data" && exec apitrace trace --api gl --output "$out/demo.trace" "$exe" \
    >"$out/demo.txt" 2>"$out/apitrace.txt") &
tracer_pid=$!
demo_pid=""
deadline=$((SECONDS + xvfb_patience))
while [[ -z $demo_pid ]] && ((SECONDS < deadline)) && kill -0 "$tracer_pid" 2>/dev/null; do
    demo_pid=$(pgrep -P "$tracer_pid" | head -1 || true)
    sleep 0.05
done
win=""
[[ -n $demo_pid ]] && win=$(wait_for_window "$demo_pid")
if [[ -z $win ]]; then
    echo "FAIL: the traced demo showed no window; its output and apitrace's:" >&2
    cat "$out/demo.txt" "$out/apitrace.txt" >&2
    exit 1
fi
wait_for_first_frame "$win" "$out/first-frame.png" || {
    echo "FAIL: the traced demo drew no lit frame in $xvfb_patience s" >&2
    exit 1
}
xdotool windowfocus --sync "$win"
xdotool key Escape
status=0
wait "$tracer_pid" || status=$?
tracer_pid=""
[[ $status -eq 0 ]] || { echo "FAIL: the traced demo ended with status $status" >&2; exit 1; }

apitrace dump --color=never --arg-names=no --multiline=no "$out/demo.trace" >"$out/calls.txt"
python3 "$here/compare-calls.py" "$here/startup-calls.txt" "$out/calls.txt"
