#!/usr/bin/env bash
# Runs a Windows program under wine in a wine prefix of the build's own, quietly: the
# cross-build's test runner (CMAKE_CROSSCOMPILING_EMULATOR) and the demo's run.
# Usage: WINEPREFIX=FOLDER scripts/windows/wine.sh PROGRAM.exe [ARGS...]
set -euo pipefail
if ! command -v wine >/dev/null 2>&1; then
    echo "error: wine is missing: install wine and wine64 (scripts/install-deps.sh --windows)" >&2
    exit 1
fi
: "${WINEPREFIX:?set WINEPREFIX to the wine folder of the build}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer when the prefix is first made; neither is needed. No winedbg
# either: on a crash it waits for a debugger that never comes, so a crash would hang the run
# instead of failing it.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# The prefix is made once, by the first caller; the others wait for it.
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        wine wineboot --init >/dev/null 2>&1 || true
        wineserver -w
    fi
    flock -u 9
fi
exec wine "$@"
