#!/usr/bin/env bash
# Installs the system packages this project needs, only those that are missing, with the
# system's own package manager. The one list of system dependencies: add new ones here, under
# each system's name for them.
# Usage: scripts/install-deps.sh [--dry-run] [--windows | --web]
#   --dry-run  print the one command that installs the whole list here, and install nothing
#   --windows  the cross-build and wine run of `make test-windows` instead (Debian, Ubuntu)
#   --web      the browser build and its tests of `make web`, `make test-web` (Debian, Ubuntu)
# SPHERES_OS=debian|ubuntu|fedora|arch|opensuse|macos overrides the detection.
set -euo pipefail

dry_run=""
windows=""
web=""
for argument in "$@"; do
    case $argument in
    --dry-run) dry_run=1 ;;
    --windows) windows=1 ;;
    --web) web=1 ;;
    *)
        echo "usage: scripts/install-deps.sh [--dry-run] [--windows | --web]" >&2
        exit 2
        ;;
    esac
done

# debian, ubuntu, fedora, arch, opensuse or macos from the OS and /etc/os-release; the
# families' relatives (Mint, Rocky, Manjaro, ...) count as their family.
detect_os() {
    if [[ $(uname -s) == Darwin ]]; then
        echo macos
        return
    fi
    local id="" like=""
    local release=${SPHERES_OS_RELEASE:-/etc/os-release}  # another file only in its test
    if [[ -r $release ]]; then
        id=$(. "$release" && echo "${ID:-}")
        like=$(. "$release" && echo "${ID_LIKE:-}")
    fi
    for name in $id $like; do
        case $name in
        debian | ubuntu | fedora | arch) echo "$name" && return ;;
        opensuse* | suse | sles) echo opensuse && return ;;
        esac
    done
    echo "unknown:${id:-no ID in $release}"
}
os=${SPHERES_OS:-$(detect_os)}

# By role, in the same order for every system: build tools; GLFW and libepoxy; GoogleTest,
# GoogleMock, Google Benchmark, glm and stb; Xvfb, xauth, Mesa's software renderer, xdotool
# and ImageMagick for the GL tests; clang with its fuzzing runtime, FreeType and the misc-fixed
# fonts for `make fuzz` and the font generator; LLVM's libc++ for `make test-libcxx`.
case $os in
debian | ubuntu)
    packages=(build-essential cmake ninja-build pkg-config
        libglfw3-dev libepoxy-dev
        googletest libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libstb-dev
        xvfb xauth libgl1-mesa-dri xdotool imagemagick
        clang libfreetype-dev xfonts-base
        libc++-dev libc++abi-dev)
    # Debian packs the sanitizer and fuzzer runtimes apart; Ubuntu 22.04 ships them inside
    # clang's own packages and has no libclang-rt-dev.
    [[ $os == debian ]] && packages+=(libclang-rt-dev)
    if [[ -n $windows ]]; then
        # The mingw-w64 cross compilers, wine, dpkg-source for `apt-get source` and meson for
        # libepoxy.
        packages=(mingw-w64 wine wine64 dpkg-dev meson cmake ninja-build
            xvfb xauth xdotool imagemagick libgl1-mesa-dri)
    fi
    if [[ -n $web ]]; then
        # Emscripten; a Chromium to test in (Ubuntu's comes through its old name) and Node.js
        # with npm for the driver.
        chromium=chromium
        [[ $os == ubuntu ]] && chromium=chromium-browser
        packages=(emscripten cmake ninja-build "$chromium" nodejs npm)
    fi
    install=(apt-get install -y)
    ;;
fedora)
    packages=(gcc-c++ cmake ninja-build pkgconf-pkg-config
        glfw-devel libepoxy-devel
        gtest-devel gmock-devel google-benchmark-devel glm-devel stb_image-devel
        stb_image_write-devel
        xorg-x11-server-Xvfb xorg-x11-xauth mesa-dri-drivers xdotool ImageMagick
        clang compiler-rt freetype-devel xorg-x11-fonts-misc
        libcxx-devel libcxxabi-devel)
    install=(dnf install -y)
    ;;
arch)
    packages=(base-devel cmake ninja pkgconf
        glfw libepoxy
        gtest benchmark glm stb
        xorg-server-xvfb xorg-xauth mesa xdotool imagemagick
        clang compiler-rt freetype2 xorg-fonts-misc
        libc++ libc++abi)
    install=(pacman -S --needed --noconfirm)
    ;;
opensuse)
    packages=(gcc-c++ cmake ninja pkgconf-pkg-config
        libglfw-devel libepoxy-devel
        gtest gmock benchmark-devel glm-devel stb-devel
        xorg-x11-server-Xvfb xauth Mesa-dri xdotool ImageMagick
        clang compiler-rt freetype2-devel xorg-x11-fonts
        libc++-devel libc++abi-devel)
    install=(zypper --non-interactive install)
    ;;
macos)
    # Apple's clang and libc++ come with the Command Line Tools; the window opens on the
    # desktop, so there is no Xvfb. Homebrew has no stb: put stb_image.h and
    # stb_image_write.h in $(brew --prefix)/include by hand.
    packages=(cmake ninja pkgconf
        glfw libepoxy
        googletest google-benchmark glm
        imagemagick
        llvm freetype)
    install=(brew install)
    ;;
*)
    echo "error: no package list for this system (${os#unknown:}). Install by hand: a C++17" \
        "compiler, CMake 3.16+, Ninja, pkg-config, GLFW 3.3+, libepoxy, GoogleTest with" \
        "GoogleMock, Google Benchmark, glm, stb; for the GL tests Xvfb, xauth, Mesa, xdotool" \
        "and ImageMagick. Or set SPHERES_OS to debian, ubuntu, fedora, arch, opensuse or" \
        "macos if one of those lists fits." >&2
    exit 1
    ;;
esac
if [[ -n $windows && $os != debian && $os != ubuntu ]]; then
    echo "error: make test-windows builds with Debian's mingw-w64, wine64 and source packages;" \
        "run it on Debian or Ubuntu" >&2
    exit 1
fi
if [[ -n $web && $os != debian && $os != ubuntu ]]; then
    echo "error: the package list of make web is Debian's and Ubuntu's; elsewhere install" \
        "Emscripten, Chromium (or set CHROMIUM to another Chromium-based browser), Node.js and" \
        "npm by hand" >&2
    exit 1
fi

if [[ -n $dry_run ]]; then
    echo "${install[*]} ${packages[*]}"
    exit 0
fi

installed() {
    # Node.js and npm may come from elsewhere (NodeSource, nvm): any on the PATH do.
    case $1 in
    nodejs) command -v node >/dev/null 2>&1 && return 0 ;;
    npm) command -v npm >/dev/null 2>&1 && return 0 ;;
    esac
    case $os in
    debian | ubuntu) dpkg -s "$1" >/dev/null 2>&1 ;;
    fedora | opensuse) rpm -q --whatprovides "$1" >/dev/null 2>&1 ;;
    arch) pacman -Q "$1" >/dev/null 2>&1 ;;
    macos) brew list --formula "$1" >/dev/null 2>&1 ;;
    esac
}
manager=${install[0]}
if ! command -v "$manager" >/dev/null 2>&1; then
    if [[ $os == macos ]]; then
        echo "error: Homebrew is missing: install it from brew.sh, then run this again" >&2
    else
        echo "error: $manager is missing, but this looks like $os; set SPHERES_OS to the" \
            "system's family or install the packages by hand: ${packages[*]}" >&2
    fi
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
# Written ${sudo[@]+"${sudo[@]}"}: macOS's bash 3.2 takes an empty "${sudo[@]}" for unset.
sudo=()
if [[ $os != macos && $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "error: these packages are missing and I can't install them (not root, no sudo):" >&2
        echo "  ${install[*]} ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
status=0
case $os in
debian | ubuntu)
    export DEBIAN_FRONTEND=noninteractive
    ${sudo[@]+"${sudo[@]}"} apt-get update -q &&
        ${sudo[@]+"${sudo[@]}"} "${install[@]}" -q "${missing[@]}" || status=$?
    ;;
*) ${sudo[@]+"${sudo[@]}"} "${install[@]}" "${missing[@]}" || status=$? ;;
esac
if [[ $status -ne 0 ]]; then
    echo "error: $manager failed to install: ${missing[*]}" >&2
    exit 1
fi
