#!/usr/bin/env bash
# Runs a command (the GL and end-to-end tests of the sanitizer build) with Mesa's software
# driver kept loaded until the leak check at exit, and Mesa's own leaks suppressed.
# Usage: scripts/sanitizer-gl-env.sh COMMAND [ARGS...]
#
# glfwTerminate unloads the driver, and with it the globals that still point at a few hundred
# bytes of its memory: LeakSanitizer, which checks after that, reports them as leaks from
# frames it can no longer name, so no suppression can match them. Preloaded, the driver stays
# mapped, that memory stays reachable, and any leak of Mesa's own is reported with frames that
# tests/lsan-mesa.supp names.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")

# The driver lies in dri/ beside the GLX library that loads it (multiarch or lib64 layouts).
glx=$(ldconfig -p | awk '/libGLX_mesa\.so\.0 / { print $NF; exit }')
driver=$(dirname "${glx:-/usr/lib/libGLX_mesa.so.0}")/dri/swrast_dri.so
if [[ ! -f $driver ]]; then
    echo "error: Mesa's software driver not found at $driver" >&2
    exit 1
fi

export LD_PRELOAD="$driver${LD_PRELOAD:+ $LD_PRELOAD}"
# A preloaded library comes before the sanitizer runtime in the list of libraries; the runtime
# still intercepts malloc, as nothing before it defines one.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Quoted, as the sanitizers' options end a value at a space.
export LSAN_OPTIONS="suppressions='$root/tests/lsan-mesa.supp'${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$@"
