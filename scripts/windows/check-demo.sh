#!/usr/bin/env bash
# Runs spheres.exe under wine the way `make run` runs the demo without a display, and the Linux
# build's spheres beside it: the Windows run must print the same console lines (its line ends
# aside), draw the same picture (only the frame-rate digits may differ) and end with status 0
# on Escape. Run it under scripts/with-xvfb.sh.
# Usage: scripts/windows/check-demo.sh SPHERES_EXE LINUX_SPHERES OUTPUT_DIR
# spheres.exe starts in its own folder, which must hold earth2048.bmp (the unpacked zip does).
# Leaves OUTPUT_DIR/screenshot.png and OUTPUT_DIR/linux/screenshot.png for a person to compare.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
linux=$2
out=$(mkdir -p "$3" && cd "$3" && pwd)
: "${WINEPREFIX:?set WINEPREFIX to the wine folder of the build}"

# run-demo.sh starts one program; this one starts spheres.exe under wine in the same process.
launcher=$out/spheres-under-wine
printf '#!/bin/sh\nexec "%s" "%s"\n' "$root/scripts/windows/wine.sh" "$exe" >"$launcher"
chmod +x "$launcher"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
status=0
RUN_DEMO_HEADLESS=1 RUN_DEMO_OUTPUT=$out/linux bash "$root/scripts/run-demo.sh" "$linux" \
    >/dev/null || status=$?
[[ $status -eq 0 ]] || fail "the Linux demo ended with status $status"
status=0
# From the exe's own folder, as a user who unpacked the release starts it.
RUN_DEMO_HEADLESS=1 RUN_DEMO_OUTPUT=$out RUN_DEMO_DATA=$(dirname "$exe") \
    bash "$root/scripts/run-demo.sh" "$launcher" >/dev/null || status=$?
[[ $status -eq 0 ]] || fail "spheres.exe ended with status $status after Escape"

tr -d '\r' <"$out/run-demo.log" >"$out/console.txt"
if ! diff -u "$out/linux/run-demo.log" "$out/console.txt" >"$out/console.diff"; then
    fail "spheres.exe printed other console lines than the Linux demo:"
    cat "$out/console.diff" >&2
fi

# The frame-rate figure in the top-right corner changes from run to run; elsewhere the two
# pictures come from the same Mesa and must agree to the pixel, give or take rounding.
for picture in "$out/screenshot.png" "$out/linux/screenshot.png"; do
    convert "$picture" -fill black -draw "rectangle 1300,0 1499,40" "${picture%.png}-masked.png"
done
differing=$(compare -metric AE -fuzz 2% "$out/screenshot-masked.png" \
    "$out/linux/screenshot-masked.png" null: 2>&1 || true)
[[ $differing == 0 ]] ||
    fail "the Windows screenshot differs from the Linux one in $differing pixels"
for spot in 250,250 750,250 1250,250; do
    [[ $(convert "$out/screenshot.png" -colorspace sRGB -format "%[pixel:p{$spot}]" info:) != \
        "srgb(0,0,0)" ]] || fail "the Windows screenshot is black at $spot"
done

# wine's own processes end with its server; not before the display they are on goes away.
wineserver -w
if [[ $failures -ne 0 ]]; then
    cat "$out/console.txt"
    exit 1
fi
echo "spheres.exe under wine: same console lines and picture as on Linux; Escape ended it with status 0"
