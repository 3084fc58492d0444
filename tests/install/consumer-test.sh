#!/usr/bin/env bash
# The installed package as a user meets it: installs a build into a scratch prefix, builds one
# of the examples against it from outside the tree, runs it and compares its output. For the
# GL-free example it also builds through spheres.pc, and configures once more with libepoxy
# hidden from pkg-config.
# Usage: consumer-test.sh parts|text|bmp2png|own-font BUILD_DIR CONFIG SCRATCH_DIR SOURCE_DIR
#        CXX CXXFLAGS LDFLAGS [cmake arguments for the examples...]
# Each run works in a new folder under SCRATCH_DIR, so runs at once do not meet; it is removed
# when the run passes (a GL example's frame is kept in SCRATCH_DIR) and kept when it fails.
set -euo pipefail
example=$1 build=$2 config=$3 scratch=$4 source=$5 cxx=$6 cxxflags=$7 ldflags=$8
shift 8
here=$(cd "$(dirname "$0")" && pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Runs a step with its output in a log that is shown only when the step fails.
step() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$* (log: $log)"; }
}
expect_output() {
    diff -u "$here/$1.expected" "$2" >&2 || fail "$3: output differs from tests/install/$1.expected"
}

if [[ ($example == text || $example == own-font) && -z ${DISPLAY:-} ]]; then
    [[ -n ${SPHERES_REQUIRE_GL:-} ]] && fail "no display for the GL example"
    echo "no display: skipped"
    exit 77
fi

# shellcheck source=tests/support/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch.sh"
work=$(new_scratch "$scratch" "$example")
keep_scratch_on_failure "$work"
# The words of a line of flags, each ended by a NUL, split as the shell would: pkg-config
# escapes the spaces in its paths with backslashes, and xargs undoes that, running nothing.
words() {
    xargs -r printf '%s\0' <<<"$1"
}
# Keeps a drawn frame (PPM, and PNG when ImageMagick is there) beside the scratch folders.
keep_frame() {
    local ppm=$1 kept
    kept=$scratch/$(basename "$ppm")
    cp "$ppm" "$kept.$$" && mv -f "$kept.$$" "$kept"
    if command -v convert >/dev/null; then
        convert "$kept" "${kept%.ppm}.png.$$" && mv -f "${kept%.ppm}.png.$$" "${kept%.ppm}.png"
    fi
    echo "$kept"
}

prefix=$work/prefix
step "$work/install.log" cmake --install "$build" --config "$config" --prefix "$prefix"

# Every public header of the installed libraries (cmake/Install.cmake) and nothing else: the
# interface headers are those under include/, and the export headers the build generated.
{
    (cd "$source/src" && find math geometry image font gl text -path '*/include/spheres/*.h' |
        sed 's#^[^/]*/include/##')
    (cd "$build/include" && find spheres -name '*Export.h')
} | sort >"$work/public-headers.txt"
(cd "$prefix/include" && find . -type f | sed 's#^\./##' | sort) >"$work/installed-headers.txt"
diff -u "$work/public-headers.txt" "$work/installed-headers.txt" >&2 ||
    fail "the installed headers are not the public ones"
config_file=$(find "$prefix" -name spheresConfig.cmake)
[[ -n $config_file && -f $(dirname "$config_file")/spheresConfigVersion.cmake ]] ||
    fail "no spheresConfig.cmake and spheresConfigVersion.cmake"
(cd "$prefix" && find . | sort) >"$work/installed-tree.txt"

configure() {
    local name=$1
    shift
    step "$work/$name-configure.log" "$@" cmake -S "$source/examples/$example" -B "$work/$name" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_BUILD_TYPE="$config" "${cmake_args[@]}"
    step "$work/$name-build.log" cmake --build "$work/$name"
}
cmake_args=("$@")

if [[ $example == text ]]; then
    configure text env
    step "$work/text-run.log" "$work/text/spheres_text" "$work/text.ppm"
    expect_output text "$work/text-run.log" "spheres_text"
    echo "installed, built and drew; frame in $(keep_frame "$work/text.ppm")"
    exit 0
fi

if [[ $example == own-font ]]; then
    configure own-font env
    step "$work/own-font-run.log" "$work/own-font/spheres_own_font" \
        "$source/tests/data/tiny-font/tiny.fnt" "$work/own-font.ppm"
    expect_output own-font "$work/own-font-run.log" "spheres_own_font"
    echo "installed, built and drew in the test font; frame in $(keep_frame "$work/own-font.ppm")"
    exit 0
fi

if [[ $example == bmp2png ]]; then
    configure bmp2png env
    suite=$source/tests/data/bmpsuite
    # Palettes of 1, 4 (run-length) and 8 bits (OS/2 header, run-length), 24 bits, and 32-bit
    # bit fields in an unusual order: each PNG must hold its reference's pixels exactly.
    exact=(pal1 pal4rle pal8os2 pal8rle rgb24 rgb32bf)
    files=()
    for name in "${exact[@]}"; do
        files+=("$suite/g/$name.bmp")
    done
    mkdir -p "$work/png"
    status=0
    "$work/bmp2png/spheres_bmp2png" "$work/png" "${files[@]}" "$suite/b/badbitcount.bmp" \
        >"$work/bmp2png-run.log" 2>"$work/bmp2png-errors.log" || status=$?
    [[ $status -eq 1 ]] || fail "spheres_bmp2png: status $status, not 1 for the one bad file"
    grep -qx "$suite/b/badbitcount.bmp: bit count 30000 is not 1, 4, 8, 16, 24 or 32" \
        "$work/bmp2png-errors.log" || { cat "$work/bmp2png-errors.log" >&2; fail "no reason given for the bad file"; }
    [[ $(wc -l <"$work/bmp2png-run.log") -eq ${#exact[@]} ]] || fail "not every good file written"
    for name in "${exact[@]}"; do
        convert "$work/png/$name.png" -depth 8 RGBA:"$work/png/$name.rgba"
        convert "$source/tests/data/bmpsuite-rgba/$name.png" -depth 8 RGBA:"$work/png/$name.ref"
        cmp -s "$work/png/$name.rgba" "$work/png/$name.ref" ||
            fail "$name.png differs from tests/data/bmpsuite-rgba/$name.png"
    done
    echo "installed, built and converted ${#exact[@]} files to PNG"
    exit 0
fi

arguments=(1.5 8 4 flat 2 "$source/data/earth2048.bmp" "Hello, spheres")
no_gl() {
    if readelf -d "$1" | grep -E 'NEEDED.*(libepoxy|libGL|libglfw|libOpenGL)' >&2; then
        fail "$1 needs a GL library"
    fi
}

configure parts env
step "$work/parts-run.log" "$work/parts/spheres_parts" "${arguments[@]}"
expect_output parts "$work/parts-run.log" "spheres_parts (CMake)"
no_gl "$work/parts/spheres_parts"

# The same program through pkg-config, without CMake.
if command -v pkg-config >/dev/null; then
    pc_dir=$(dirname "$(find "$prefix" -name spheres.pc)")
    pc_flags=() extra_cxx=() extra_ld=()
    while IFS= read -r -d '' word; do pc_flags+=("$word"); done < <(words "$(
        PKG_CONFIG_LIBDIR=$pc_dir pkg-config --cflags --libs spheres)")
    while IFS= read -r -d '' word; do extra_cxx+=("$word"); done < <(words "$cxxflags")
    while IFS= read -r -d '' word; do extra_ld+=("$word"); done < <(words "$ldflags")
    step "$work/pc-build.log" "$cxx" -std=c++17 "${extra_cxx[@]}" \
        "$source/examples/parts/main.cpp" "${pc_flags[@]}" "${extra_ld[@]}" -o "$work/parts-pc"
    # pkg-config gives no run path: a shared build's libraries are found as a user would.
    step "$work/pc-run.log" env LD_LIBRARY_PATH="$(PKG_CONFIG_LIBDIR=$pc_dir \
        pkg-config --variable=libdir spheres)" "$work/parts-pc" "${arguments[@]}"
    expect_output parts "$work/pc-run.log" "spheres_parts (pkg-config)"
fi

# Without libepoxy the four GL-free targets still come, with a clear word about spheres::text;
# asking for the renderer then fails with that word.
hidden=(env PKG_CONFIG_LIBDIR="$work/no-pkg-config" PKG_CONFIG_PATH=)
mkdir -p "$work/no-pkg-config"
configure no-epoxy "${hidden[@]}"
grep -q "spheres::text needs libepoxy" "$work/no-epoxy-configure.log" ||
    fail "configuring without libepoxy did not say that spheres::text needs it"
step "$work/no-epoxy-run.log" "$work/no-epoxy/spheres_parts" "${arguments[@]}"
expect_output parts "$work/no-epoxy-run.log" "spheres_parts (no libepoxy)"

mkdir -p "$work/wants-text"
cat >"$work/wants-text/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(wants_text LANGUAGES CXX)
find_package(spheres CONFIG REQUIRED COMPONENTS text)
CMAKE
if "${hidden[@]}" cmake -S "$work/wants-text" -B "$work/wants-text/build" \
    -DCMAKE_PREFIX_PATH="$prefix" "${cmake_args[@]}" >"$work/wants-text.log" 2>&1; then
    fail "COMPONENTS text was found without libepoxy"
fi
grep -q "spheres::text needs libepoxy" "$work/wants-text.log" ||
    { cat "$work/wants-text.log" >&2; fail "COMPONENTS text failed without naming libepoxy"; }

echo "installed, built (CMake, pkg-config, without libepoxy) and ran"
