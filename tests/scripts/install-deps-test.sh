#!/usr/bin/env bash
# The installer's dry run for every system it knows: one command, that system's package
# manager, that system's names for the libraries; detection from os-release files of the
# families' relatives; plain errors elsewhere. On Debian, every name it would install exists.
# Usage: install-deps-test.sh SOURCE_DIR
set -uo pipefail
script=$1/scripts/install-deps.sh
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# id | the command's start | packages it must name (GLFW, libepoxy, GoogleTest, Xvfb or none)
cases=(
    "debian|apt-get install -y |libglfw3-dev libepoxy-dev libgtest-dev xvfb libclang-rt-dev"
    "ubuntu|apt-get install -y |libglfw3-dev libepoxy-dev libgtest-dev xvfb"
    "fedora|dnf install -y |glfw-devel libepoxy-devel gtest-devel xorg-x11-server-Xvfb"
    "arch|pacman -S --needed --noconfirm |glfw libepoxy gtest xorg-server-xvfb"
    "opensuse|zypper --non-interactive install |libglfw-devel libepoxy-devel gtest xorg-x11-server-Xvfb"
    "macos|brew install |glfw libepoxy googletest"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r id start names <<<"$entry"
    output=$(SPHERES_OS=$id bash "$script" --dry-run 2>&1)
    status=$?
    [[ $status -eq 0 ]] || fail "$id: exit status $status: $output"
    [[ $(wc -l <<<"$output") -eq 1 ]] || fail "$id: more than one line: $output"
    [[ $output == "$start"* ]] || fail "$id: does not start with '$start': $output"
    for name in $names; do
        [[ " $output " == *" $name "* ]] || fail "$id: does not install $name: $output"
    done
done
output=$(SPHERES_OS=ubuntu bash "$script" --dry-run)
[[ " $output " != *" libclang-rt-dev "* ]] || fail "ubuntu: names libclang-rt-dev, absent on 22.04"
[[ $(SPHERES_OS=macos bash "$script" --dry-run) != *xvfb* ]] || fail "macos: installs Xvfb"

# os-release of relatives (lines split at ';') -> family, as the dry run's manager shows.
release=$(mktemp)
trap 'rm -f "$release"' EXIT
detections=(
    'ID=debian|apt-get'
    'ID=linuxmint;ID_LIKE="ubuntu debian"|apt-get'
    'ID=fedora|dnf'
    'ID=rocky;ID_LIKE="rhel centos fedora"|dnf'
    'ID=manjaro;ID_LIKE=arch|pacman'
    'ID=opensuse-tumbleweed;ID_LIKE="opensuse suse"|zypper'
    'ID="opensuse-leap";ID_LIKE="suse opensuse"|zypper'
)
if [[ $(uname -s) != Darwin ]]; then
    for entry in "${detections[@]}"; do
        IFS='|' read -r lines manager <<<"$entry"
        tr ';' '\n' <<<"$lines" >"$release"
        output=$(SPHERES_OS_RELEASE=$release bash "$script" --dry-run 2>&1)
        [[ $output == "$manager "* ]] || fail "'$lines' should use $manager: $output"
    done
    printf 'ID=alpine\n' >"$release"
    output=$(SPHERES_OS_RELEASE=$release bash "$script" --dry-run 2>&1)
    status=$?
    [[ $status -ne 0 && $(wc -l <<<"$output") -eq 1 && $output == *"alpine"*"by hand"* ]] ||
        fail "an unknown system should end with one line naming it: status $status: $output"
fi

output=$(SPHERES_OS=fedora bash "$script" --dry-run --windows 2>&1)
[[ $? -ne 0 && $output == *"Debian or Ubuntu"* ]] || fail "--windows on fedora: $output"
output=$(SPHERES_OS=debian bash "$script" --dry-run --windows)
for name in mingw-w64 wine64 dpkg-dev; do
    [[ " $output " == *" $name "* ]] || fail "--windows does not install $name: $output"
done
output=$(SPHERES_OS=fedora bash "$script" --dry-run --web 2>&1)
[[ $? -ne 0 && $output == *"by hand"* ]] || fail "--web on fedora: $output"
output=$(SPHERES_OS=debian bash "$script" --dry-run --web)
for name in emscripten chromium nodejs npm; do
    [[ " $output " == *" $name "* ]] || fail "--web does not install $name: $output"
done
output=$(bash "$script" --bogus 2>&1)
[[ $? -eq 2 && $output == usage:* ]] || fail "an unknown option should print the usage: $output"

# Names checked against the package lists of the system the test runs on.
if command -v apt-cache >/dev/null 2>&1 && apt-cache show build-essential >/dev/null 2>&1; then
    wanted=$( (SPHERES_OS=debian bash "$script" --dry-run
        SPHERES_OS=debian bash "$script" --dry-run --windows
        SPHERES_OS=debian bash "$script" --dry-run --web) | cut -d' ' -f4- | tr ' ' '\n' |
        sort -u)
    # One query for all: apt-cache names each package it knows in a Package: line.
    known=$(apt-cache show --no-all-versions $wanted 2>/dev/null | sed -n 's/^Package: //p' |
        sort -u)
    unknown=$(comm -23 <(echo "$wanted") <(echo "$known") | tr '\n' ' ')
    [[ -z $unknown ]] || fail "apt knows no package: $unknown"
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "install-deps dry runs: all passed"
