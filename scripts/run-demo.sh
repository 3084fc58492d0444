#!/usr/bin/env bash
# Starts the demo from data/, where it finds earth2048.bmp.
# On Linux with neither DISPLAY nor WAYLAND_DISPLAY it runs on a private Xvfb instead: waits
# for the first drawn frame, saves build/screenshot.png, presses Escape and leaves the console
# output on the terminal. On macOS and on any desktop it opens the window.
# Usage: scripts/run-demo.sh SPHERES_EXECUTABLE
set -euo pipefail
# Without realpath, which macOS has only since 13.
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ -z ${RUN_DEMO_HEADLESS:-} ]] &&
    [[ $(uname -s) == Darwin || -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    cd "$root/data"
    exec "$exe"
fi
if [[ -z ${RUN_DEMO_HEADLESS:-} ]]; then
    echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the demo on Xvfb and" \
        "saving build/screenshot.png"
    RUN_DEMO_HEADLESS=1 exec "$root/scripts/with-xvfb.sh" bash "$0" "$exe"
fi

# On the private Xvfb from here on.
source "$root/scripts/xvfb.sh"
# RUN_DEMO_OUTPUT is where the screenshot and the log go,
# RUN_DEMO_DATA the folder the demo starts in (an unpacked release, say).
output=${RUN_DEMO_OUTPUT:-$root/build}
mkdir -p "$output"
screenshot=$output/screenshot.png
log=$output/run-demo.log
cd "${RUN_DEMO_DATA:-$root/data}"
# Into a file that is shown once the demo has ended, so no output is lost to a race.
"$exe" >"$log" &
app_pid=$!

win=$(wait_for_window "$app_pid")
if [[ -z $win ]]; then
    kill "$app_pid" 2>/dev/null || true
    status=0
    wait "$app_pid" || status=$?
    cat "$log"
    echo "run-demo: the demo opened no window (exit status $status)" >&2
    exit 1
fi

wait_for_first_frame "$win" "$screenshot" ||
    echo "run-demo: no lit frame after $xvfb_patience s; saving what the window shows" >&2
# Past the first one-second interval, so the overlay shows a measured frame rate.
sleep 1.5
import -silent -window "$win" "$screenshot"

xdotool windowfocus --sync "$win"
xdotool key Escape
status=0
wait "$app_pid" || status=$?
cat "$log"
echo "run-demo: screenshot saved to ${screenshot#"$root"/}; the demo exited with status $status"
exit "$status"
