#!/usr/bin/env bash
# The Makefile made from another folder (make -f) configures the tree it belongs to, in a BUILD
# relative to that tree; and while another build of the tree holds the lock, a make waits for
# it, says so, and goes on once it is free. The goal is make run's configure, which is quick.
# Usage: makefile-test.sh SOURCE_DIR SCRATCH_DIR (works in a new folder under it)
# Exits 77 (a skip) without flock or make, or when neither the scratch folder's path nor its
# path relative to the tree is free of spaces (make cannot name such files in its rules).
set -uo pipefail
root=$(cd "$1" && pwd -P)
scratch=$(mkdir -p "$2" && mktemp -d "$(cd "$2" && pwd -P)/make.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
if ! command -v flock >/dev/null 2>&1 || ! command -v make >/dev/null 2>&1; then
    echo "skipped: no flock or no make"
    exit 77
fi

build=${scratch#"$root"/}/build
[[ $build == /* || $build != *[[:space:]]* ]] || build=$scratch/build
if [[ $build == *[[:space:]]* ]]; then
    echo "skipped: $scratch has spaces, and it is not inside $root"
    exit 77
fi
# BUILD's files, wherever make is started from.
built=$build
[[ $built == /* ]] || built=$root/$build
elsewhere=$scratch/elsewhere
mkdir -p "$elsewhere"
# make from the other folder, without the make flags of a make that runs this test.
make_elsewhere() {
    (cd "$elsewhere" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u CMAKE_FLAGS \
        make -f "$root/Makefile" BUILD="$build" "$build/run/build.ninja")
}

output=$(make_elsewhere 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "make -f from another folder: status $status: $output"
home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$built/run/CMakeCache.txt" 2>/dev/null)
[[ $home == "$root" ]] || fail "make -f from another folder configured '$home', not $root"
[[ -z $(ls -A "$elsewhere") ]] || fail "make -f wrote into the folder it was started from:" \
    "$(ls -A "$elsewhere")"

# Another build holds the lock until told to go on; the make waits for it.
rm -rf "$built/run"
bash "$root/scripts/build-lock.sh" "$built" \
    bash -c 'touch "$1/held"; until [[ -e $1/go ]]; do sleep 0.05; done' - "$scratch" &
holder=$!
# Runs a command until it succeeds, for at most 30 s.
wait_for() {
    local deadline=$((SECONDS + 30))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}
wait_for test -e "$scratch/held" || fail "the first build did not start"
make_elsewhere >"$scratch/make.log" 2>&1 &
waiting=$!
wait_for grep -q "waiting for it" "$scratch/make.log" ||
    fail "a make while the tree is locked does not say that it waits: $(cat "$scratch/make.log")"
[[ ! -e $built/run/build.ninja ]] || fail "the make configured while the other build held the lock"
touch "$scratch/go"
wait "$holder"
status=0
wait "$waiting" || status=$?
[[ $status -eq 0 && -e $built/run/build.ninja ]] ||
    fail "the make did not configure once the lock was free: status $status: $(cat "$scratch/make.log")"

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "make -f from elsewhere and the build lock: all passed"
