#!/usr/bin/env bash
# spheres inside another project (tests/parent): configures the parent one way, builds it, and
# checks that only the libraries were built, that the parent's ctest holds only its own test,
# that nothing looked for GoogleTest or GLFW, and that the program prints parent.expected.
# Runs without a display.
#   subdirectory  add_subdirectory of SOURCE_DIR, static libraries
#   fetchcontent  FetchContent of a git repository (file://) made from SOURCE_DIR's files
#   shared        add_subdirectory with BUILD_SHARED_LIBS: the program runs against the .so files
#   package       a library-only shared build of SOURCE_DIR, installed, then find_package
#   windows       add_subdirectory with DLLs, cross-built; the program runs under wine (give
#                 the toolchain and SPHERES_WINDOWS_PREFIX as cmake arguments, WINEPREFIX set)
# Usage: parent-test.sh WAY SOURCE_DIR SCRATCH_DIR [cmake arguments...]
# Each run works in a new folder under SCRATCH_DIR, so runs at once do not meet; it is removed
# when the run passes and kept, for its logs, when it fails.
set -euo pipefail
way=$1
source=$(cd "$2" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/scratch.sh
source "$here/../support/scratch.sh"
work=$(new_scratch "$3" "$way")
keep_scratch_on_failure "$work"
shift 3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$* (log: $log)"; }
}
unset DISPLAY WAYLAND_DISPLAY

cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=Release "$@")
parent_args=()
libraries=(spheres_math spheres_geometry spheres_image spheres_font spheres_gl spheres_text)

# The outputs a build linked, one a line, from its log (Ninja quotes a path with spaces).
linked() {
    sed -n 's#^\[[0-9]*/[0-9]*\] Linking [A-Z]* [a-z ]* \(.*\)$#\1#p' "$1" |
        sed 's#^"\(.*\)"$#\1#; s#.*/##' | sort
}
steps() {
    sed -n 's#^\[[0-9]*/\([0-9]*\)\].*#\1#p' "$1" | tail -1
}
# What a build of the libraries alone links: their archives, or their shared libraries.
library_files() {
    local library
    for library in "${libraries[@]}"; do
        case $1 in
        static) echo "lib$library.a" ;;
        shared) echo "lib$library.so.2.0.0" ;;
        dll) echo "lib$library.dll" ;;
        esac
    done
}

case $way in
subdirectory | shared | windows)
    parent_args=(-DSPHERES_WAY=subdirectory -DSPHERES_SOURCE="$source")
    ;;
fetchcontent)
    # The files of the work tree as they are now, committed to a scratch repository.
    repo=$work/spheres.git
    mkdir -p "$repo"
    # (A copy of the tree inside another clone's ignored build folder is no clone of its own.)
    if [[ $(git -C "$source" rev-parse --show-toplevel 2>/dev/null) == "$source" ]]; then
        (cd "$source" && git ls-files -z --cached --others --exclude-standard) |
            while IFS= read -r -d '' file; do
                [[ -e $source/$file ]] && printf '%s\0' "$file"
            done | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$repo"
    else
        (cd "$source" && tar --exclude=./build -cf - .) | tar -xf - -C "$repo"
    fi
    commit_tree() {
        git -C "$repo" init -q && git -C "$repo" add -A &&
            git -C "$repo" -c user.name=test -c user.email=test@invalid commit -q -m tree
    }
    step "$work/repository.log" commit_tree
    parent_args=(-DSPHERES_WAY=fetchcontent -DSPHERES_GIT="file://$repo"
        -DSPHERES_GIT_TAG="$(git -C "$repo" rev-parse HEAD)"
        -DFETCHCONTENT_BASE_DIR="$work/deps")
    ;;
package)
    step "$work/spheres-configure.log" cmake -S "$source" -B "$work/spheres" "${cmake_args[@]}" \
        -DBUILD_SHARED_LIBS=ON -DSPHERES_BUILD_DEMO=OFF -DSPHERES_BUILD_TESTS=OFF
    step "$work/spheres-build.log" cmake --build "$work/spheres"
    diff -u <(library_files shared | sort) <(linked "$work/spheres-build.log") >&2 ||
        fail "the library-only build of spheres linked more or less than its libraries"
    echo "library-only build of spheres: $(steps "$work/spheres-build.log") steps"
    step "$work/spheres-install.log" cmake --install "$work/spheres" --prefix "$work/prefix"
    # A Debug build beside it in the same prefix: the parent, as RelWithDebInfo, must still
    # take the Release libraries, and each configuration keep its own pkg-config file.
    step "$work/debug-configure.log" cmake -S "$source" -B "$work/spheres-debug" \
        "${cmake_args[@]}" -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON \
        -DSPHERES_BUILD_DEMO=OFF -DSPHERES_BUILD_TESTS=OFF
    step "$work/debug-build.log" cmake --build "$work/spheres-debug"
    step "$work/debug-install.log" cmake --install "$work/spheres-debug" --prefix "$work/prefix"
    pc_dir=$(dirname "$(find "$work/prefix" -name spheres.pc)")
    grep -q -- "-lspheres_font " "$pc_dir/spheres.pc" || fail "spheres.pc does not name Release"
    grep -q -- "-lspheres_fontd " "$pc_dir/spheres-debug.pc" || fail "no Debug spheres-debug.pc"
    parent_args=(-DSPHERES_WAY=package -DCMAKE_PREFIX_PATH="$work/prefix"
        -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    ;;
*)
    fail "unknown way $way"
    ;;
esac
if [[ $way == shared || $way == windows ]]; then
    parent_args+=(-DBUILD_SHARED_LIBS=ON)
fi

build=$work/build
step "$work/configure.log" cmake -S "$here" -B "$build" "${cmake_args[@]}" "${parent_args[@]}"
step "$work/build.log" cmake --build "$build"

# Only the libraries, besides the parent's own two targets.
case $way in
subdirectory | fetchcontent) expected=$(library_files static) ;;
shared) expected=$(library_files shared) ;;
windows) expected=$(library_files dll) ;;
package) expected="" ;;
esac
if [[ $way == windows ]]; then
    expected+=$'\n'"libmath.a"$'\n'"parent.exe"
else
    expected+=$'\n'"libmath.a"$'\n'"parent"
fi
diff -u <(sed '/^$/d' <<<"$expected" | sort) <(linked "$work/build.log") >&2 ||
    fail "the parent built more or less than spheres' libraries and its own targets"
echo "$way: the parent built in $(steps "$work/build.log") steps"

# spheres adds no tests, and looked for nothing that only its demo and tests need.
tests=$(cd "$build" && ctest -N | sed -n 's/^Total Tests: //p')
[[ $tests == 1 ]] || fail "the parent's ctest lists $tests tests, not its own one"
for package in GTest glfw3 benchmark Freetype; do
    if grep -qi "^${package}_DIR\b\|^FREETYPE_INCLUDE" "$build/CMakeCache.txt"; then
        fail "configuring the parent looked for $package"
    fi
done

program=$build/bin/parent
if [[ $way == windows ]]; then
    # The DLLs are what the program loads, from its own folder. (grep -q would end the pipe
    # early, which pipefail counts as a failure.)
    objdump -p "$program.exe" | grep "DLL Name: libspheres_geometry.dll" >/dev/null ||
        fail "parent.exe does not load libspheres_geometry.dll"
    "$source/scripts/windows/wine.sh" "$program.exe" >"$work/run.log" 2>&1 ||
        { cat "$work/run.log" >&2; fail "parent.exe under wine"; }
    sed -i 's/\r$//' "$work/run.log"
else
    step "$work/run.log" "$program"
    (cd "$build" && step "$work/ctest.log" ctest --output-on-failure)
fi
diff -u "$here/parent.expected" "$work/run.log" >&2 || fail "the parent's output differs"

if [[ $way == shared || $way == package ]]; then
    # The program needs the versioned names, and gets them from where they were built or put.
    if [[ $way == shared ]]; then
        where=$build/spheres/src
    else
        where=$work/prefix
    fi
    library=$(find "$where" -name libspheres_geometry.so.2.0.0)
    readelf -d "$library" | grep "SONAME.*\[libspheres_geometry.so.2\]" >/dev/null ||
        fail "$library has no SONAME libspheres_geometry.so.2"
    readelf -d "$program" | grep "NEEDED.*\[libspheres_geometry.so.2\]" >/dev/null ||
        fail "the program does not need libspheres_geometry.so.2"
    # "name => path (address)", and the path may hold spaces.
    loaded=$(ldd "$program" |
        sed -n 's/^\s*libspheres_geometry\.so\.2 => \(.*\) (0x[0-9a-f]*)$/\1/p')
    [[ $(readlink -f "$loaded") == $(readlink -f "$library") ]] ||
        fail "the program loads libspheres_geometry.so.2 from '$loaded', not $library"
    # Only the declared interface leaves a library; standard templates instantiated for it
    # do too.
    # The Release libraries: a Debug build's also export the std templates it does not inline.
    while IFS= read -r -d '' so; do
        if nm -D --defined-only "$so" | c++filt | cut -d' ' -f3- |
            grep -Ev '^((const |void |unsigned |[a-z]+ )?spheres::|(void )?std::)' |
            grep -Ev '^(_init|_fini)$' >"$work/exported.txt"; then
            cat "$work/exported.txt" >&2
            fail "$so exports symbols outside namespace spheres"
        fi
        if nm -D --defined-only "$so" | c++filt | grep "sphere_detail" >/dev/null; then
            fail "$so exports the mesh writer's inline helpers"
        fi
    done < <(find "$where" -name 'libspheres_*.so.2.0.0' ! -name '*d.so.2.0.0' -print0)
fi
echo "$way: built only the libraries, ran and printed the expected lines"
