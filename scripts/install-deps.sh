#!/usr/bin/env bash
# Installs the system packages this project needs, only those that are missing, with the
# system's own package manager. The one list of system dependencies, split by purpose: add new
# ones to the list of what needs them, under each system's name for them.
usage="usage: scripts/install-deps.sh [--dry-run] [--run] [--test] [--dev] [--windows] [--web] [--all]
  --run      build and run the demo (the default): compiler, CMake, Ninja, pkg-config, GLFW,
             libepoxy; on Linux without a display also Xvfb and the tools make run uses there
  --test     --run and make test, make docs: GoogleTest, GoogleMock, glm, stb, Xvfb, xauth,
             Mesa, xdotool, ImageMagick, xprop, Python 3, clang-format, ShellCheck, FreeType
             and the misc-fixed fonts (for the font generator's test), apitrace (the GL call
             trace, where packaged) and Doxygen
  --dev      --test and make bench, fuzz, font, test-libcxx: Google Benchmark, clang with its
             fuzzing runtime, LLVM's libc++
  --windows  make windows and make test-windows: mingw-w64, wine, wine64, dpkg-dev, meson,
             CMake, Ninja and the display tools (Debian, Ubuntu)
  --web      make web, run-web and test-web: Emscripten, CMake, Ninja, ImageMagick, Chromium,
             Node.js, npm (Debian, Ubuntu)
  --all      every list this system has
  --dry-run  print each chosen list as the command that installs it, one a line, and its
             name in a comment; install nothing (--dry-run --all: every package name)
SPHERES_OS=debian|ubuntu|fedora|arch|opensuse|macos overrides the detection."
set -euo pipefail

dry_run=""
chosen=()
for argument in "$@"; do
    case $argument in
    --dry-run) dry_run=1 ;;
    --run | --test | --dev | --windows | --web | --all) chosen+=("${argument#--}") ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
done
[[ ${#chosen[@]} -eq 0 ]] && chosen=(run)

# Only the installer's test sets this: a scratch root whose etc/os-release, usr/lib/os-release
# and var/lib/dpkg stand in for the system's.
test_root=${SPHERES_TEST_ROOT:-}

# The value of KEY in the os-release file on stdin, read as data and never run: the last
# KEY=value line, its quotes taken off, with CRLF line ends allowed.
os_release_value() {
    local line value=""
    while IFS= read -r line || [[ -n $line ]]; do
        line=${line%$'\r'}
        [[ $line == "$1="* ]] || continue
        value=${line#*=}
        if [[ $value == \"*\" && ${#value} -ge 2 ]]; then
            value=${value:1:${#value}-2}
            value=${value//\\\"/\"}
        elif [[ $value == \'*\' && ${#value} -ge 2 ]]; then
            value=${value:1:${#value}-2}
        fi
    done
    printf '%s\n' "$value"
}

# debian, ubuntu, fedora, arch, opensuse or macos from the OS and os-release; the families'
# relatives (Mint, Rocky, Manjaro, ...) count as their family.
detect_os() {
    if [[ $(uname -s) == Darwin ]]; then
        echo macos
        return
    fi
    local id="" like="" release=$test_root/etc/os-release name names
    # os-release(5): /etc/os-release first, /usr/lib/os-release when there is none.
    [[ -r $release ]] || release=$test_root/usr/lib/os-release
    if [[ -r $release ]]; then
        id=$(os_release_value ID <"$release")
        like=$(os_release_value ID_LIKE <"$release")
    fi
    # Split at blanks only: no glob in the file is ever expanded.
    read -r -a names <<<"$id $like" || true
    for name in ${names[@]+"${names[@]}"}; do
        case $name in
        debian | ubuntu | fedora | arch) echo "$name" && return ;;
        opensuse* | suse | sles) echo opensuse && return ;;
        esac
    done
    echo "unknown:${id:-no ID in /etc/os-release or /usr/lib/os-release}"
}
os=${SPHERES_OS:-$(detect_os)}

# make run falls back to a private Xvfb on Linux with neither DISPLAY nor WAYLAND_DISPLAY
# (scripts/run-demo.sh), and then needs what the GL tests use too.
headless=""
if [[ $os != macos && -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    headless=1
fi

# Per system: run (build tools, GLFW, libepoxy); display (Xvfb, xauth, Mesa's software
# renderer, xdotool, ImageMagick); test (GoogleTest, GoogleMock, glm, stb, the display list,
# xprop for the window's size hints, Python 3 for the call trace's comparison, clang-format,
# ShellCheck for the scripts, Node.js with npm for the workflows' check, FreeType and the
# misc-fixed fonts, apitrace for the GL call trace where it is packaged, and Doxygen for make
# docs); dev (Google Benchmark, clang with
# its fuzzing runtime, libc++). windows and web only on Debian and Ubuntu.
windows=() web=()
case $os in
debian | ubuntu)
    run=(build-essential cmake ninja-build pkg-config libglfw3-dev libepoxy-dev)
    display=(xvfb xauth libgl1-mesa-dri xdotool imagemagick)
    # clang-format only here: the committed style is clang-format 14's, which Debian 12 and
    # Ubuntu 22.04 ship; elsewhere the formatting check skips.
    test=(googletest libgtest-dev libgmock-dev libglm-dev libstb-dev "${display[@]}" x11-utils
        python3 clang-format shellcheck libfreetype-dev xfonts-base apitrace doxygen nodejs npm)
    dev=(libbenchmark-dev clang libc++-dev libc++abi-dev)
    # Debian packs the sanitizer and fuzzer runtimes apart; Ubuntu 22.04 ships them inside
    # clang's own packages and has no libclang-rt-dev.
    [[ $os == debian ]] && dev+=(libclang-rt-dev)
    # The mingw-w64 cross compilers, wine, dpkg-source for `apt-get source` and meson for
    # libepoxy, and the display list for running the tests under wine.
    windows=(mingw-w64 wine wine64 dpkg-dev meson cmake ninja-build "${display[@]}")
    # Emscripten; ImageMagick for the page's JPEG of the texture; a Chromium to test in
    # (Ubuntu's comes through its old name) and Node.js with npm for the driver.
    chromium=chromium
    [[ $os == ubuntu ]] && chromium="chromium-browser"
    web=(emscripten cmake ninja-build imagemagick "$chromium" nodejs npm)
    install=(apt-get install -y)
    ;;
fedora)
    run=(gcc-c++ cmake ninja-build pkgconf-pkg-config glfw-devel libepoxy-devel)
    display=(xorg-x11-server-Xvfb xorg-x11-xauth mesa-dri-drivers xdotool ImageMagick)
    test=(gtest-devel gmock-devel glm-devel stb_image-devel stb_image_write-devel
        "${display[@]}" xprop python3 ShellCheck freetype-devel xorg-x11-fonts-misc apitrace
        doxygen nodejs npm)
    dev=(google-benchmark-devel clang compiler-rt libcxx-devel libcxxabi-devel)
    install=(dnf install -y)
    ;;
arch)
    run=(base-devel cmake ninja pkgconf glfw libepoxy)
    display=(xorg-server-xvfb xorg-xauth mesa xdotool imagemagick)
    test=(gtest glm stb "${display[@]}" xorg-xprop python shellcheck freetype2 xorg-fonts-misc
        doxygen nodejs npm)
    dev=(benchmark clang compiler-rt libc++ libc++abi)
    install=(pacman -S --needed --noconfirm)
    ;;
opensuse)
    run=(gcc-c++ cmake ninja pkgconf-pkg-config libglfw-devel libepoxy-devel)
    display=(xorg-x11-server-Xvfb xauth Mesa-dri xdotool ImageMagick)
    test=(gtest gmock glm-devel stb-devel "${display[@]}" xprop python3 ShellCheck
        freetype2-devel xorg-x11-fonts doxygen nodejs npm)
    dev=(benchmark-devel clang compiler-rt libc++-devel libc++abi-devel)
    install=(zypper --non-interactive install)
    ;;
macos)
    # Apple's clang and libc++ come with the Command Line Tools; the window opens on the
    # desktop, so there is no Xvfb. Homebrew has no stb: put stb_image.h and
    # stb_image_write.h in $(brew --prefix)/include by hand.
    run=(cmake ninja pkgconf glfw libepoxy)
    display=()
    test=(googletest glm imagemagick python3 shellcheck freetype doxygen node)
    dev=(google-benchmark llvm)
    install=(brew install)
    ;;
*)
    echo "error: no package list for this system (${os#unknown:}). Install by hand: to run, a" \
        "C++17 compiler, CMake 3.16+, Ninja, pkg-config, GLFW 3.3+ and libepoxy; to test," \
        "GoogleTest with GoogleMock, glm, stb, Xvfb, xauth, Mesa, xdotool, ImageMagick," \
        "xprop, Python 3 and Doxygen." \
        "Or set SPHERES_OS to debian, ubuntu, fedora, arch, opensuse or macos if one of those" \
        "lists fits." >&2
    exit 1
    ;;
esac
[[ -n $headless ]] && run+=("${display[@]}")

# The chosen lists in a fixed order; test implies run, dev implies test.
lists=()
want() {
    local name
    for name in "${chosen[@]}"; do
        case $name in
        all) return 0 ;;
        run) [[ $1 == run ]] && return 0 ;;
        test) [[ $1 == run || $1 == test ]] && return 0 ;;
        dev) [[ $1 == run || $1 == test || $1 == dev ]] && return 0 ;;
        *) [[ $1 == "$name" ]] && return 0 ;;
        esac
    done
    return 1
}
for name in run test dev; do
    want "$name" && lists+=("$name")
done
for name in windows web; do
    want "$name" || continue
    if [[ $os != debian && $os != ubuntu ]]; then
        # --all takes the lists this system has; naming one it lacks is an error.
        [[ " ${chosen[*]} " == *" all "* && " ${chosen[*]} " != *" $name "* ]] && continue
        if [[ $name == windows ]]; then
            echo "error: make test-windows builds with Debian's mingw-w64, wine64 and source" \
                "packages; run it on Debian or Ubuntu" >&2
        else
            echo "error: the package list of make web is Debian's and Ubuntu's; elsewhere" \
                "install Emscripten, Chromium (or set CHROMIUM to another Chromium-based" \
                "browser), Node.js and npm by hand" >&2
        fi
        exit 1
    fi
    lists+=("$name")
done

packages=()
for name in "${lists[@]}"; do
    case $name in
    run) list=("${run[@]}") ;;
    test) list=("${test[@]}") ;;
    dev) list=("${dev[@]}") ;;
    windows) list=("${windows[@]}") ;;
    web) list=("${web[@]}") ;;
    esac
    if [[ -n $dry_run ]]; then
        echo "${install[*]} ${list[*]}  # $name"
        continue
    fi
    for p in "${list[@]}"; do
        [[ " ${packages[*]-} " == *" $p "* ]] || packages+=("$p")
    done
done
[[ -n $dry_run ]] && exit 0

installed() {
    # Node.js and npm may come from elsewhere (NodeSource, nvm): any on the PATH do.
    case $1 in
    nodejs) command -v node >/dev/null 2>&1 && return 0 ;;
    npm) command -v npm >/dev/null 2>&1 && return 0 ;;
    esac
    case $os in
    debian | ubuntu)
        # Only a package in "install ok installed" is there: dpkg -s also succeeds for one that
        # was removed but not purged, or is half-installed or unpacked and not configured.
        local admin=()
        [[ -n $test_root ]] && admin=(--admindir="$test_root/var/lib/dpkg")
        dpkg-query ${admin[@]+"${admin[@]}"} -W -f='${Status}\n' "$1" 2>/dev/null |
            grep -qx 'install ok installed'
        ;;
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
