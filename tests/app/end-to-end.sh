#!/usr/bin/env bash
# Runs the built demo under a private Xvfb and drives it with xdotool like a user would.
# Usage: end-to-end.sh SPHERES_EXECUTABLE SOURCE_DIR OUTPUT_DIR HOLD_EVENTS_LIBRARY
# Screenshots of every state are left in OUTPUT_DIR for a human to look at. HOLD_EVENTS_LIBRARY
# (tests/app/HoldEvents.c, built) is preloaded into the resize run.
set -euo pipefail

exe=$(realpath "$1")
source_dir=$(realpath "$2")
# The run takes its screenshots in a folder of its own, so that two runs at once do not compare
# each other's, and puts it in OUTPUT_DIR's place when it ends.
# shellcheck source=tests/support/scratch.sh
source "$source_dir/tests/support/scratch.sh"
private_output "$3"
work=$(mktemp -d)
# LD_PRELOAD splits its list at spaces and colons with no escape, so the library is preloaded
# through a link in the scratch folder.
ln -s "$(realpath "$4")" "$work/hold-events.so"
hold_events=$work/hold-events.so
source "$source_dir/scripts/xvfb.sh"
patience=$xvfb_patience
app_pid=""
cleanup() {
    if [[ -n $app_pid ]]; then
        kill "$app_pid" 2>/dev/null || true
    fi
    stop_xvfb
    rm -rf "$work"
    publish_output
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# With no X server at all the window cannot be made: one error line after the report, status 1.
status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$exe" >"$out/no-display.txt") || status=$?
[[ $status -eq 1 ]] || fail "without a display the exit status is $status, not 1"
[[ $(sed -n 12p "$out/no-display.txt") == "[ERROR] Failed to create GLFW window" ]] ||
    fail "without a display line 12 is not the window error: $(cat "$out/no-display.txt")"
[[ $(wc -l <"$out/no-display.txt") -eq 12 ]] || fail "without a display more than 12 lines"

start_xvfb || { echo "FAIL: no Xvfb" >&2; exit 1; }

shot() {
    import -silent -window "$win" "$out/$1.png"
}

# Mean brightness (0-1) of a region WxH+X+Y of a screenshot.
mean() {
    convert "$out/$1.png" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:
}

pixel() {
    # A black screenshot is stored as greyscale; name every colour in sRGB.
    convert "$out/$1.png" -colorspace sRGB -format "%[pixel:p{$2}]" info:
}

# Regions of the three spheres at start (unit spheres 4 units away, 1500 x 500 window).
left_sphere=330x330+156+85
middle_sphere=330x330+585+85
right_sphere=330x330+1014+85

# Takes screenshot NAME until the first frame is drawn.
first_frame() {
    wait_for_first_frame "$win" "$out/$1.png"
}

# Starts the demo in folder $1, its output in $2.txt; a library $3 is preloaded into it.
start_demo() {
    (
        cd "$1"
        [[ -z ${3:-} ]] || export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD }$3"
        exec "$exe" >"$out/$2.txt"
    ) &
    app_pid=$!
    win=$(wait_for_window "$app_pid")
    [[ -z $win ]] || return 0
    if kill -0 "$app_pid" 2>/dev/null; then
        echo "FAIL: $2: the demo runs but has shown no window after $patience s" >&2
    else
        local status=0
        wait "$app_pid" || status=$?
        echo "FAIL: $2: the demo exited with status $status before showing a window" >&2
    fi
    echo "its output:" >&2
    cat "$out/$2.txt" >&2
    exit 1
}

press() {
    xdotool windowfocus --sync "$win"
    xdotool key "$1"
}

drag() {
    local button=$1 x=$2 y=$3 dx=$4 dy=$5
    xdotool mousemove --window "$win" "$x" "$y"
    sleep 0.2
    xdotool mousedown "$button"
    # The press reads the cursor position from the server when the demo handles it, which no
    # picture shows; these pauses give it time to before the pointer moves on.
    sleep 0.2
    xdotool mousemove --window "$win" $((x + dx / 2)) $((y + dy / 2))
    sleep 0.2
    xdotool mousemove --window "$win" $((x + dx)) $((y + dy))
    sleep 0.2
    xdotool mouseup "$button"
}

stop_demo() {
    press Escape
    local deadline=$((SECONDS + patience)) status=0
    while kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)); do
        sleep 0.05
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        fail "$1: still running $patience s after Escape"
        kill "$app_pid"
        wait "$app_pid" || true
    else
        wait "$app_pid" || status=$?
        [[ $status -eq 0 ]] || fail "$1: exit status $status after Escape"
    fi
    app_pid=""
}

# Pixels of exactly one colour (e.g. "#FFFF00") in a region WxH+X+Y of a screenshot.
count_colour() {
    convert "$out/$1.png" -crop "$2" +repage txt:- | grep -c "$3" || true
}

differs() {
    local a=$1 b=$2 region=$3
    local changed
    convert "$out/$a.png" -crop "$region" +repage "$work/a.png"
    convert "$out/$b.png" -crop "$region" +repage "$work/b.png"
    # compare exits 1 when the images differ; the count of differing pixels goes to stderr.
    changed=$(compare -metric AE -fuzz 2% "$work/a.png" "$work/b.png" null: 2>&1 || true)
    [[ $changed =~ ^[0-9]+$ ]] || { echo "FAIL: compare $a $b: $changed" >&2; exit 1; }
    [[ $changed -gt 200 ]]
}

# Takes screenshot NAME once REGION differs from screenshot BEFORE and then holds still for a
# moment, so the last input is on screen in full. The scene only changes on input, and every
# input checked here changes REGION, even those meant to come back to an earlier state.
shot_after_change() {
    local name=$1 before=$2 region=$3 deadline=$((SECONDS + patience))
    until shot "$name" && differs "$before" "$name" "$region"; do
        if ((SECONDS >= deadline)); then
            fail "$name: $region still as in $before after $patience s"
            return
        fi
        sleep 0.1
    done
    while sleep 0.2 && shot "$name-settling" && differs "$name" "$name-settling" "$region"; do
        mv "$out/$name-settling.png" "$out/$name.png"
        ((SECONDS < deadline)) || { fail "$name: $region still changing after $patience s"; break; }
    done
    rm -f "$out/$name-settling.png"
}

# Takes screenshot NAME once the frame-rate text is wider than "0.0 FPS": a full interval of
# one second has been measured (at 10 FPS or more).
shot_after_measured_rate() {
    local deadline=$((SECONDS + patience))
    until shot "$1" && [[ $(count_colour "$1" 100x20+1329+0 "#FFFF00") -gt 0 ]]; do
        if ((SECONDS >= deadline)); then
            fail "the frame rate still reads 0.0 FPS after $patience s"
            return
        fi
        sleep 0.1
    done
}

# --- A normal run with the texture in the working directory.
mkdir "$work/data"
ln -s "$source_dir/data/earth2048.bmp" "$work/data/earth2048.bmp"
started=$(date +%s%N)
start_demo "$work/data" run
first_frame first || fail "normal run: no lit middle sphere within $patience s"
echo "time to first frame (incl. screenshot polling): $((($(date +%s%N) - started) / 1000000)) ms"
# The overlay of the first frame: five white lines of 20 units from the top-left corner, and in
# the first second "0.0 FPS" in yellow from x = 1429, one unit from the right edge.
for line in 1 2 3 4 5; do
    [[ $(count_colour first "200x20+1+$((20 * line - 20))" "#FFFFFF") -gt 100 ]] ||
        fail "overlay line $line is not in its place"
done
[[ $(count_colour first 71x20+1429+0 "#FFFF00") -gt 100 ]] || fail "no yellow 0.0 FPS at x = 1429"
[[ $(count_colour first 100x20+1329+0 "#FFFF00") -eq 0 ]] || fail "frame-rate text wider than 0.0 FPS at first"
shot_after_measured_rate fill
[[ $(identify -format "%wx%h" "$out/fill.png") == "1500x500" ]] || fail "window is not 1500x500"
[[ $(pixel fill 750,250) == "srgb(255,255,255)" ]] || fail "middle sphere centre not white"
[[ $(pixel fill 750,480) == "srgb(0,0,0)" ]] || fail "background below the spheres not black"
fill_middle=$(mean fill $middle_sphere)

press d
shot_after_change wireframe fill $middle_sphere
press d
shot_after_change points wireframe $middle_sphere
press d
shot_after_change fill-again points $middle_sphere
wire_middle=$(mean wireframe $middle_sphere)
points_middle=$(mean points $middle_sphere)
awk -v f="$fill_middle" -v w="$wire_middle" -v p="$points_middle" \
    'BEGIN { exit !(w < 0.8 * f && p < w) }' ||
    fail "fill $fill_middle, wireframe $wire_middle, points $points_middle are not decreasing"
for region in $left_sphere $middle_sphere $right_sphere; do
    differs fill fill-again "$region" && fail "three D presses do not return to filled ($region)"
done

press space
shot_after_change inside-out fill $right_sphere
differs fill inside-out $right_sphere || fail "space did not turn the textured sphere inside out"
press space
shot_after_change outside-again inside-out $right_sphere
differs fill outside-again $right_sphere && fail "space twice does not restore the spheres"

drag 1 1179 250 90 40
shot_after_change turned outside-again $right_sphere
differs fill turned $right_sphere || fail "a left drag did not turn the textured sphere"

# Up by 40 units: 8 units of distance farther, the spheres shrink.
drag 3 750 300 0 -40
shot_after_change farther turned $middle_sphere
[[ $(pixel farther 750,250) != "srgb(0,0,0)" ]] || fail "middle sphere gone after moving away"
[[ $(pixel farther 750,170) == "srgb(0,0,0)" ]] || fail "a right drag did not shrink the spheres"

stop_demo "normal run"
expected_report="===== Sphere =====
        Radius: 1
  Sector Count: 36
   Stack Count: 18
Smooth Shading: true
       Up Axis: Y
Triangle Count: 1224
   Index Count: 3672
  Vertex Count: 703
  Normal Count: 703
TexCoord Count: 703"
[[ $(head -11 "$out/run.txt") == "$expected_report" ]] || fail "report differs: $(head -11 "$out/run.txt")"
[[ $(sed -n 12p "$out/run.txt") == "GLFW window is created: 1500x500 (Framebuffer: 1500x500)" ]] ||
    fail "window line: $(sed -n 12p "$out/run.txt")"
sed -n 13p "$out/run.txt" | grep -Eq '^OpenGL Version: [4-9]\.[0-9]+ \(Core Profile\)|^OpenGL Version: 3\.[3-9] \(Core Profile\)' ||
    fail "not a core context of at least 3.3: $(sed -n 13p "$out/run.txt")"
sed -n 14p "$out/run.txt" | grep -Eq '^GLSL Version: [0-9]+\.[0-9]+' || fail "GLSL line: $(sed -n 14p "$out/run.txt")"
sed -n 15p "$out/run.txt" | grep -Eq '^Loaded a texture: ID=[1-9][0-9]*$' || fail "texture line: $(sed -n 15p "$out/run.txt")"
[[ $(sed -n 16p "$out/run.txt") == "Terminate program" ]] || fail "line 16 is not the last line"
[[ $(wc -l <"$out/run.txt") -eq 16 ]] || fail "unexpected output lines: $(cat "$out/run.txt")"

# --- Without the texture file the demo says so and keeps running.
mkdir "$work/empty"
start_demo "$work/empty" no-texture
first_frame no-texture || fail "run without texture: no lit middle sphere within $patience s"
[[ $(pixel no-texture 750,250) == "srgb(255,255,255)" ]] || fail "middle sphere not drawn without a texture"
stop_demo "run without texture"
[[ $(sed -n 15p "$out/no-texture.txt") == "[ERROR] Failed to load a texture" ]] ||
    fail "missing texture line: $(sed -n 15p "$out/no-texture.txt")"
[[ $(tail -1 "$out/no-texture.txt") == "Terminate program" ]] || fail "no last line without texture"

# --- Resized beyond what the driver can draw: the window manager is told the limit, and with
# none (as here) the demo draws no frame that large and shrinks the window to the limit. While
# the window grows, glfwPollEvents handles no events: the resize is on the screen before the
# demo has its event, and a frame drawn at the size of the last event is drawn 32767 x 32767.
export SPHERES_HOLD_EVENTS_FILE=$work/hold-events
start_demo "$work/data" resize "$hold_events"
first_frame resize-start || fail "resize run: no lit middle sphere within $patience s"
max_size=$(xprop -id "$win" WM_NORMAL_HINTS | sed -n 's/.*program specified maximum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')
[[ $max_size =~ ^[0-9]+x[0-9]+$ ]] || fail "resize run: no maximum window size given to the window manager"
# Waits until the demo has printed $1 resize lines or has died.
wait_for_resizes() {
    local deadline=$((SECONDS + patience))
    until [[ $(grep -c "^Framebuffer resized: " "$out/resize.txt") -ge $1 ]] || ((SECONDS >= deadline)); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
}
touch "$SPHERES_HOLD_EVENTS_FILE"
xdotool windowsize "$win" 32767 32767
# Held, the demo handles events only where it waits for them, after a frame it did not draw.
wait_for_resizes 1
rm "$SPHERES_HOLD_EVENTS_FILE"
wait_for_resizes 2
# The first frame at the limit: the overlay in the top-left corner of the screen, the spheres
# far off it, so the middle of the screen turns black.
deadline=$((SECONDS + patience))
until import -silent -window root "$out/resize-limit.png" &&
    [[ $(pixel resize-limit 750,250) == "srgb(0,0,0)" ]] &&
    [[ $(count_colour resize-limit 200x20+1+0 "#FFFFFF") -gt 100 ]]; do
    if ((SECONDS >= deadline)) || ! kill -0 "$app_pid" 2>/dev/null; then
        fail "resize run: no frame drawn at the limit"
        break
    fi
    sleep 0.2
done
if ! kill -0 "$app_pid" 2>/dev/null; then
    status=0
    wait "$app_pid" || status=$?
    fail "resize run: the demo died at 32767 x 32767 with status $status"
    cat "$out/resize.txt" >&2
    exit 1
fi
xdotool windowsize "$win" 1500 500
deadline=$((SECONDS + patience))
until shot resize-back && [[ $(pixel resize-back 750,250) == "srgb(255,255,255)" ]]; do
    ((SECONDS < deadline)) || { fail "resize run: nothing drawn back at 1500 x 500"; break; }
    sleep 0.1
done
stop_demo "resize run"
# One line per event, with the sizes read when it is handled: the first event's shows
# 32767 x 32767 or, had the demo asked for the smaller window by then, the limit.
resizes=$(grep "^Framebuffer resized: " "$out/resize.txt")
expected_resizes="Framebuffer resized: $max_size (Window: $max_size)
Framebuffer resized: 1500x500 (Window: 1500x500)"
first_resize=$(head -1 <<<"$resizes")
if ! [[ ($first_resize == "Framebuffer resized: 32767x32767 (Window: 32767x32767)" ||
    $first_resize == "Framebuffer resized: $max_size (Window: $max_size)") &&
    $(tail -n +2 <<<"$resizes") == "$expected_resizes" ]]; then
    fail "resize run: resize lines $resizes"
fi

# --- A FIFO in place of the texture file is refused at once instead of blocking the start.
mkdir "$work/fifo"
mkfifo "$work/fifo/earth2048.bmp"
start_demo "$work/fifo" fifo
first_frame fifo || fail "texture file a FIFO: no lit middle sphere within $patience s"
stop_demo "texture file a FIFO"
[[ $(sed -n 15p "$out/fifo.txt") == "[ERROR] Failed to load a texture" ]] ||
    fail "texture file a FIFO: line 15 is $(sed -n 15p "$out/fifo.txt")"

publish_output
if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed; screenshots in $out" >&2
    exit 1
fi
echo "all end-to-end checks passed; screenshots in $out"
