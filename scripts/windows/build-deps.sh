#!/usr/bin/env bash
# Builds what the Windows cross-build links, into DIR/prefix: GLFW and libepoxy from Debian's
# source packages, GoogleTest from /usr/src/googletest, all static; glm's and stb's headers
# are copied from the host (header-only, the same on every target).
# Usage: scripts/windows/build-deps.sh DIR
# Each part runs again from where it stopped; a finished part is kept (DIR/prefix/.NAME).
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$dir/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$prefix"

need() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "error: $1 is missing: $2" >&2
        exit 1
    fi
}
need x86_64-w64-mingw32-g++-posix "install mingw-w64 (scripts/install-deps.sh --windows)"
need meson "install meson (scripts/install-deps.sh --windows)"
need ninja "install ninja-build (scripts/install-deps.sh --windows)"
# The test programs are listed under wine while they are built.
need wine "install wine and wine64 (scripts/install-deps.sh --windows)"

bash "$root/scripts/windows/get-sources.sh" "$dir"

cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DSPHERES_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix")

if [[ ! -f $prefix/.glfw ]]; then
    echo "-- GLFW for Windows"
    rm -rf "$dir/build/glfw"
    cmake -S "$dir/src/glfw3" -B "$dir/build/glfw" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF \
        -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF >/dev/null
    cmake --build "$dir/build/glfw"
    cmake --install "$dir/build/glfw" >/dev/null
    touch "$prefix/.glfw"
fi

if [[ ! -f $prefix/.epoxy ]]; then
    echo "-- libepoxy for Windows"
    rm -rf "$dir/build/epoxy"
    mkdir -p "$dir/build"
    cat >"$dir/build/mingw-w64.ini" <<INI
[binaries]
c = 'x86_64-w64-mingw32-gcc-posix'
ar = 'x86_64-w64-mingw32-ar'
strip = 'x86_64-w64-mingw32-strip'
windres = 'x86_64-w64-mingw32-windres'
pkgconfig = 'false'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
INI
    meson setup "$dir/build/epoxy" "$dir/src/libepoxy" --cross-file "$dir/build/mingw-w64.ini" \
        --prefix "$prefix" --libdir lib --buildtype release -Ddefault_library=static \
        -Dtests=false -Ddocs=false -Dglx=no -Degl=no -Dx11=false >"$dir/build/epoxy-setup.log"
    ninja -C "$dir/build/epoxy"
    meson install -C "$dir/build/epoxy" >/dev/null
    # A static library: what it links (opengl32, gdi32) must come with it for every consumer.
    sed -i -e '/^Libs.private:/d' \
        -e "s|^Libs: \(.*\)|Libs: \1 $(sed -n 's/^Libs.private: //p' "$prefix/lib/pkgconfig/epoxy.pc")|" \
        "$prefix/lib/pkgconfig/epoxy.pc"
    touch "$prefix/.epoxy"
fi

bash "$root/scripts/build-googletest.sh" "$dir/build/googletest" "$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSPHERES_WINDOWS_PREFIX="$prefix"

if [[ ! -f $prefix/.headers ]]; then
    for header in /usr/include/glm/glm.hpp /usr/include/stb/stb_image.h \
        /usr/include/stb/stb_image_write.h; do
        [[ -f $header ]] || {
            echo "error: $header is missing: install libglm-dev and libstb-dev" >&2
            exit 1
        }
    done
    mkdir -p "$prefix/include"
    cp -r /usr/include/glm "$prefix/include/"
    cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$prefix/include/"
    touch "$prefix/.headers"
fi
