#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those that are missing.
# The one list of system dependencies: add new ones here.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config
    # libraries
    libglfw3-dev libepoxy-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libstb-dev
    # GL tests and screenshots: a virtual X server, Mesa's software renderer, input and capture
    xvfb xauth libgl1-mesa-dri x11-utils xdotool imagemagick
    # fuzzing, the font generator and its source font
    clang libclang-rt-14-dev libfreetype-dev xfonts-base
    # the unit tests against LLVM's C++ library
    libc++-dev libc++abi-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "error: these packages are missing and I can't install them (not root, no sudo):" >&2
    echo "  ${missing[*]}" >&2
    echo "Install them with: apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -q || ! "${sudo[@]}" apt-get install -y -q "${missing[@]}"; then
    echo "error: apt-get failed to install: ${missing[*]}" >&2
    exit 1
fi
