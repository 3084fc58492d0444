#!/usr/bin/env bash
# Runs a command with DISPLAY pointing at a private Xvfb server, which it stops afterwards.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -euo pipefail

display=""
for n in $(seq 90 140); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
        display=$n
        break
    fi
done
if [[ -z $display ]]; then
    echo "error: no free X display number between 90 and 140" >&2
    exit 1
fi

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null || true' EXIT

for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    if ! kill -0 $xvfb_pid 2>/dev/null; then
        echo "error: Xvfb failed to start on :$display" >&2
        exit 1
    fi
    sleep 0.05
done

export DISPLAY=":$display"
# Mesa's software renderer; there is no GPU on the build machines.
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
