#!/usr/bin/env bash
# Runs a command with DISPLAY pointing at a private Xvfb server, which it stops afterwards.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
# GL tests fail instead of skipping when they get no context under it (SPHERES_REQUIRE_GL).
set -euo pipefail
# shellcheck source=scripts/xvfb.sh
source "$(cd "$(dirname "$0")" && pwd)/xvfb.sh"

trap stop_xvfb EXIT
start_xvfb
export SPHERES_REQUIRE_GL=1
"$@"
