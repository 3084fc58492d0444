#!/usr/bin/env bash
# Runs a command while holding BUILD_DIR/.lock, so that two makes of one tree take turns at
# configuring and building instead of writing the same files at once (two ninjas in one build
# folder break each other's archives). Says so when it has to wait. Without flock (macOS has
# none) the command runs unlocked.
# Usage: scripts/build-lock.sh BUILD_DIR COMMAND [ARGS...]
set -euo pipefail
build=$1
shift
if ! command -v flock >/dev/null 2>&1; then
    exec "$@"
fi
mkdir -p "$build"
lock=$build/.lock
exec 9>>"$lock"
if ! flock -n 9; then
    echo "another make is building in $build; waiting for it to finish (lock: $lock)" >&2
    flock 9
fi
# The lock is this shell's: closed in the command, it is not kept by what the command leaves
# running (wineserver stays a few seconds after the Windows tests).
status=0
"$@" 9>&- || status=$?
exit "$status"
