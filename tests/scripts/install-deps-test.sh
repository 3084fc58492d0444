#!/usr/bin/env bash
# The installer for every system it knows: its dry run prints one command per chosen list, with
# that system's package manager and names; running needs only the run list; detection from
# os-release files of the families' relatives, /usr/lib/os-release when /etc has none; plain
# errors elsewhere. On Debian: every name it would install exists, and a package that is
# removed, half-installed or unpacked in a scratch dpkg database is installed again.
# Usage: install-deps-test.sh SOURCE_DIR
set -uo pipefail
script=$(cd "$1" && pwd)/scripts/install-deps.sh
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The dry run's line of one list (run, test, dev, windows, web), without its comment.
line_of() {
    local list=$1
    shift
    sed -n "s/  # $list\$//p" <<<"$("$@" 2>&1)"
}
on_desktop=(env DISPLAY=:7)
headless=(env -u DISPLAY -u WAYLAND_DISPLAY)

# id | the command's start | names of the run list | of the test list | of the dev list
cases=(
    "debian|apt-get install -y |libglfw3-dev libepoxy-dev|libgtest-dev xvfb x11-utils python3 clang-format shellcheck apitrace doxygen nodejs npm|libbenchmark-dev libclang-rt-dev"
    "ubuntu|apt-get install -y |libglfw3-dev libepoxy-dev|libgtest-dev xvfb x11-utils python3 clang-format shellcheck doxygen|libbenchmark-dev"
    "fedora|dnf install -y |glfw-devel libepoxy-devel|gtest-devel xorg-x11-server-Xvfb xprop python3 ShellCheck apitrace doxygen|google-benchmark-devel"
    "arch|pacman -S --needed --noconfirm |glfw libepoxy|gtest xorg-server-xvfb xorg-xprop python shellcheck doxygen|benchmark"
    "opensuse|zypper --non-interactive install |libglfw-devel libepoxy-devel|gtest xorg-x11-server-Xvfb xprop python3 ShellCheck doxygen|benchmark-devel"
    "macos|brew install |glfw libepoxy|googletest python3 shellcheck doxygen|google-benchmark"
)
# Never in the run list, whatever the system calls them.
not_for_running="gtest googletest benchmark clang llvm libc++ freetype xfonts"
for entry in "${cases[@]}"; do
    IFS='|' read -r id start names_run names_test names_dev <<<"$entry"
    declare -A names=([run]=$names_run [test]=$names_test [dev]=$names_dev)
    output=$("${on_desktop[@]}" SPHERES_OS="$id" bash "$script" --dry-run 2>&1)
    status=$?
    [[ $status -eq 0 ]] || fail "$id: exit status $status: $output"
    [[ $(wc -l <<<"$output") -eq 1 && $output == *"  # run" ]] ||
        fail "$id: the default is not the run list alone: $output"
    output=$("${on_desktop[@]}" SPHERES_OS="$id" bash "$script" --dry-run --dev 2>&1)
    [[ $(grep -o '[a-z]*$' <<<"$output" | tr '\n' ' ') == "run test dev " ]] ||
        fail "$id: --dev should print the run, test and dev lists: $output"
    for list in run test dev; do
        line=$(line_of "$list" "${on_desktop[@]}" SPHERES_OS="$id" bash "$script" --dry-run --dev)
        [[ $line == "$start"* ]] || fail "$id: $list does not start with '$start': $line"
        for name in ${names[$list]}; do
            [[ " $line " == *" $name "* ]] || fail "$id: $list does not install $name: $line"
        done
    done
    run_line=$(line_of run "${on_desktop[@]}" SPHERES_OS="$id" bash "$script" --dry-run)
    for word in $not_for_running; do
        [[ $run_line != *"$word"* ]] || fail "$id: the run list names $word: $run_line"
    done
    [[ $run_line != *[Xx]vfb* ]] || fail "$id: the run list on a desktop names Xvfb: $run_line"
done
# Without a display make run falls back to Xvfb on Linux, and its run list brings it.
for display in "DISPLAY=:7" "WAYLAND_DISPLAY=wayland-1"; do
    line=$(line_of run env -u DISPLAY -u WAYLAND_DISPLAY "$display" SPHERES_OS=debian \
        bash "$script" --dry-run)
    [[ " $line " != *" xvfb "* ]] || fail "$display: the run list names xvfb: $line"
done
line=$(line_of run "${headless[@]}" SPHERES_OS=debian bash "$script" --dry-run)
for name in xvfb xauth xdotool imagemagick; do
    [[ " $line " == *" $name "* ]] || fail "no display: the run list lacks $name: $line"
done
line=$(line_of run "${headless[@]}" SPHERES_OS=macos bash "$script" --dry-run)
[[ $line != *xvfb* ]] || fail "macos: the run list names Xvfb: $line"
[[ $(SPHERES_OS=ubuntu bash "$script" --dry-run --all) != *libclang-rt-dev* ]] ||
    fail "ubuntu: names libclang-rt-dev, absent on 22.04"

# os-release of relatives (lines split at ';', printf escapes such as \r allowed) -> family,
# as the dry run's manager shows, or an error; the file in etc/ of a scratch root, or only in
# usr/lib/ as on systems that have no /etc one. The file is data: nothing in it runs, its
# globs stay as they are (the folder it is read from holds a file named fedora), and names it
# sets that the installer does not read are no error.
# shellcheck disable=SC2016 # the $( and ${ are the file's text
detections=(
    'ID=debian|apt-get'
    'ID=linuxmint;ID_LIKE="ubuntu debian"|apt-get'
    'ID=fedora|dnf'
    'ID=rocky;ID_LIKE="rhel centos fedora"|dnf'
    'ID=manjaro;ID_LIKE=arch|pacman'
    'ID=opensuse-tumbleweed;ID_LIKE="opensuse suse"|zypper'
    'ID="opensuse-leap";ID_LIKE="suse opensuse"|zypper'
    "ID='arch'|pacman"
    'NAME="Debian GNU/Linux"\r;ID=debian\r;VERSION_CODENAME=bookworm\r|apt-get'
    'ID=linuxmint\r;ID_LIKE="ubuntu debian"\r|apt-get'
    'echo ubuntu;ID=fedora|dnf'
    'ID=debian;PRETTY_NAME="$(touch ran)"|apt-get'
    'ID=debian;VERSION="${UNSET_IN_THE_INSTALLER}"|apt-get'
    '# ID=fedora;ID=arch|pacman'
    'ID=*|error'
    'ID=alpine;ID_LIKE="*"|error'
)
root=$scratch/root
mkdir -p "$scratch/cwd" && touch "$scratch/cwd/fedora"
detect() {
    (cd "$scratch/cwd" && SPHERES_TEST_ROOT=$root bash "$script" --dry-run 2>&1)
}
if [[ $(uname -s) != Darwin ]]; then
    for folder in etc usr/lib; do
        for entry in "${detections[@]}"; do
            IFS='|' read -r lines manager <<<"$entry"
            rm -rf "$root" && mkdir -p "$root/$folder"
            printf '%b\n' "${lines//;/\\n}" >"$root/$folder/os-release"
            output=$(detect)
            status=$?
            if [[ $manager == error ]]; then
                [[ $status -eq 1 && $output == "error: no package list"* ]] ||
                    fail "$folder: '$lines' should be an unknown system: $output"
            elif [[ $output != "$manager "* ]]; then
                fail "$folder: '$lines' should use $manager: $output"
            fi
        done
    done
    [[ ! -e $scratch/cwd/ran ]] || fail "a command in os-release was run"
    # Both present: /etc/os-release wins.
    mkdir -p "$root/etc" "$root/usr/lib"
    printf 'ID=fedora\n' >"$root/etc/os-release"
    printf 'ID=arch\n' >"$root/usr/lib/os-release"
    output=$(detect)
    [[ $output == "dnf "* ]] || fail "etc/os-release should win over usr/lib: $output"
    rm -rf "$root" && mkdir -p "$root/etc"
    printf 'ID=alpine\n' >"$root/etc/os-release"
    output=$(detect)
    status=$?
    [[ $status -ne 0 && $(wc -l <<<"$output") -eq 1 && $output == *"alpine"*"by hand"* ]] ||
        fail "an unknown system should end with one line naming it: status $status: $output"
    rm -rf "$root" && mkdir -p "$root"
    output=$(detect)
    [[ $? -ne 0 && $output == *"no ID in"* ]] || fail "no os-release at all: $output"
fi

output=$(SPHERES_OS=fedora bash "$script" --dry-run --windows 2>&1)
[[ $? -ne 0 && $output == *"Debian or Ubuntu"* ]] || fail "--windows on fedora: $output"
output=$(SPHERES_OS=fedora bash "$script" --dry-run --web 2>&1)
[[ $? -ne 0 && $output == *"by hand"* ]] || fail "--web on fedora: $output"
output=$(SPHERES_OS=fedora bash "$script" --dry-run --all 2>&1)
[[ $? -eq 0 && $(wc -l <<<"$output") -eq 3 ]] || fail "--all on fedora: its three lists: $output"
line=$(line_of windows env SPHERES_OS=debian bash "$script" --dry-run --windows)
for name in mingw-w64 wine64 dpkg-dev xvfb; do
    [[ " $line " == *" $name "* ]] || fail "--windows does not install $name: $line"
done
line=$(line_of web env SPHERES_OS=debian bash "$script" --dry-run --web)
for name in emscripten chromium nodejs npm; do
    [[ " $line " == *" $name "* ]] || fail "--web does not install $name: $line"
done
[[ $(SPHERES_OS=ubuntu bash "$script" --dry-run --web) == *" chromium-browser "* ]] ||
    fail "ubuntu: --web should name chromium-browser"
output=$(bash "$script" --bogus 2>&1)
[[ $? -eq 2 && $output == usage:* && $output == *apitrace*Doxygen* ]] ||
    fail "an unknown option should print the usage, which names every tool: $output"

# Names checked against the package lists of the system the test runs on.
if command -v apt-cache >/dev/null 2>&1 && apt-cache show build-essential >/dev/null 2>&1; then
    wanted=$("${headless[@]}" SPHERES_OS=debian bash "$script" --dry-run --all |
        sed 's/  # .*//' | cut -d' ' -f4- | tr ' ' '\n' | sort -u)
    # One query for all: apt-cache names each package it knows in a Package: line.
    mapfile -t names_wanted <<<"$wanted"
    known=$(apt-cache show --no-all-versions "${names_wanted[@]}" 2>/dev/null |
        sed -n 's/^Package: //p' | sort -u)
    unknown=$(comm -23 <(echo "$wanted") <(echo "$known") | tr '\n' ' ')
    [[ -z $unknown ]] || fail "apt knows no package: $unknown"
fi

# A scratch dpkg database where the run list is installed but for four packages: one absent,
# one removed with its configuration kept, one half-installed, one unpacked and not
# configured. dpkg -s succeeds for the last three; only "install ok installed" counts. apt-get
# and sudo are stand-ins that log what they were asked.
if command -v dpkg-query >/dev/null 2>&1; then
    rm -rf "$root" && mkdir -p "$root/var/lib/dpkg" "$scratch/bin"
    declare -A broken=(
        [libglfw3-dev]="deinstall ok config-files"
        [libepoxy-dev]="install reinstreq half-installed"
        [pkg-config]="install ok unpacked"
    )
    for p in $(line_of run "${on_desktop[@]}" SPHERES_OS=debian bash "$script" --dry-run |
        cut -d' ' -f4-); do
        [[ $p == cmake ]] && continue
        printf 'Package: %s\nStatus: %s\nArchitecture: all\nVersion: 1\n\n' "$p" \
            "${broken[$p]:-install ok installed}"
    done >"$root/var/lib/dpkg/status"
    for tool in apt-get sudo; do
        printf '#!/usr/bin/env bash\n' >"$scratch/bin/$tool"
        [[ $tool == sudo ]] && printf 'exec "$@"\n' >>"$scratch/bin/$tool"
        [[ $tool == apt-get ]] && printf 'echo "$*" >>"%s/apt.log"\n' "$scratch" \
            >>"$scratch/bin/$tool"
        chmod +x "$scratch/bin/$tool"
    done
    if ! output=$("${on_desktop[@]}" PATH="$scratch/bin:$PATH" SPHERES_OS=debian \
        SPHERES_TEST_ROOT="$root" bash "$script" 2>&1); then
        fail "install into the scratch database failed: $output"
    fi
    expected="install -y -q cmake pkg-config libglfw3-dev libepoxy-dev"
    [[ $(tail -n 1 "$scratch/apt.log" 2>/dev/null) == "$expected" ]] ||
        fail "should install exactly the absent and broken packages ($expected): $(
            cat "$scratch/apt.log" 2>/dev/null)"
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "install-deps: all passed"
