#!/usr/bin/env bash
# Runs a command with DISPLAY pointing at a private Xvfb server, which it stops afterwards.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
# GL tests fail instead of skipping when they get no context under it (SPHERES_REQUIRE_GL).
set -euo pipefail

# Xvfb picks a free display itself and reports it, so parallel runs never share a server.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null || true' EXIT
if ! read -r -t 20 -u "$fd" display_number; then
    echo "error: Xvfb did not start" >&2
    exit 1
fi

export DISPLAY=":$display_number"
# Mesa's software renderer; there is no GPU on the build machines.
export LIBGL_ALWAYS_SOFTWARE=1
export SPHERES_REQUIRE_GL=1
"$@"
