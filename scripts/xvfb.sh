# shellcheck shell=bash
# A private Xvfb server and the waits for the demo's window and first drawn frame, shared by
# scripts/with-xvfb.sh, scripts/run-demo.sh and tests/app/end-to-end.sh. Source it.

# Seconds any one wait may take: software GL on a busy machine is slow to start.
xvfb_patience=30
xvfb_pid=""

# Starts Xvfb and points DISPLAY at it, with Mesa's software renderer (there is no GPU on the
# build machines). Xvfb picks a free display itself and reports it, so parallel runs never
# share a server. Without -noreset the server resets whenever its last client leaves, and a
# program that connects meanwhile is refused.
start_xvfb() {
    local fd display_number
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    if ! read -r -t "$xvfb_patience" -u "$fd" display_number; then
        echo "error: Xvfb did not report a display within $xvfb_patience s" >&2
        return 1
    fi
    export DISPLAY=":$display_number"
    export LIBGL_ALWAYS_SOFTWARE=1
}

stop_xvfb() {
    [[ -n $xvfb_pid ]] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

# Prints the id of process PID's window once it is shown; nothing if the process ends first.
# Only shown windows count: under wine the process also owns hidden helper windows.
wait_for_window() {
    local pid=$1 id="" deadline=$((SECONDS + xvfb_patience))
    while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
        id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
        [[ -n $id ]] && break
        sleep 0.05
    done
    echo "$id"
}

# Saves window WIN to FILE (a .png) until the middle sphere's centre is lit: the first frame
# is drawn. A black picture is stored as greyscale, so the pixel is named in sRGB.
wait_for_first_frame() {
    local win=$1 file=$2 deadline=$((SECONDS + xvfb_patience))
    while ((SECONDS < deadline)); do
        if import -silent -window "$win" "$file" 2>/dev/null &&
            [[ $(convert "$file" -colorspace sRGB -format "%[pixel:p{750,250}]" info:) != "srgb(0,0,0)" ]]; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}
