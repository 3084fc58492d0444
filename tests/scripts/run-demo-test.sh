#!/usr/bin/env bash
# make run opens the window itself wherever there is a display, X11 or Wayland, and takes the
# private Xvfb only where there is none. A stand-in executable tells how it was started.
# Usage: run-demo-test.sh SOURCE_DIR SCRATCH_DIR (works in a new folder under it)
set -uo pipefail
root=$1
scratch=$(mkdir -p "$2" && mktemp -d "$(cd "$2" && pwd)/run.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
fake=$scratch/fake-spheres
# Prints its folder and display; the headless path needs a window, so there it just ends.
cat >"$fake" <<'FAKE'
#!/usr/bin/env bash
echo "started in $(basename "$PWD") on ${DISPLAY:-no X}/${WAYLAND_DISPLAY:-no Wayland}"
FAKE
chmod +x "$fake"
failures=0
check() {
    local label=$1 expected=$2
    shift 2
    local output
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY RUN_DEMO_OUTPUT="$scratch" "$@" \
        bash "$root/scripts/run-demo.sh" "$fake" 2>&1)
    [[ $output == *"$expected"* ]] || {
        echo "FAIL: $label: expected '$expected' in: $output" >&2
        failures=$((failures + 1))
    }
}
check "X11 desktop" "started in data on :7/no Wayland" DISPLAY=:7
check "Wayland desktop" "started in data on no X/wayland-1" WAYLAND_DISPLAY=wayland-1
if [[ $(uname -s) != Darwin ]]; then
    check "no display" "running the demo on Xvfb"
fi
[[ $failures -eq 0 ]] && echo "run-demo display choice: all passed"
exit $((failures != 0))
