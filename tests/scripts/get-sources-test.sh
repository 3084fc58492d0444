#!/usr/bin/env bash
# scripts/windows/get-sources.sh against local apt repositories (no network) that serve a
# tiny source package "demo": whole, without its Debian packaging (the path a partial mirror
# takes), and with a changed upstream tarball, which apt refuses and must never be built.
# Usage: get-sources-test.sh SOURCE_DIR
set -uo pipefail
script=$1/scripts/windows/get-sources.sh
for tool in apt-get dpkg-source dpkg-scansources python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (the Windows build needs Debian's or Ubuntu's apt and dpkg-dev)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The script keeps the distribution's own suites only, so the repository's suite is ours.
codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release | tr -d '"\r')

# The genuine package, and a changed upstream tarball of the same name and size class.
package=$work/package
mkdir -p "$package/demo-1.0" "$work/changed/demo-1.0"
echo genuine >"$package/demo-1.0/hello.txt"
echo changed >"$work/changed/demo-1.0/hello.txt"
tar -czf "$package/demo_1.0.orig.tar.gz" -C "$package" demo-1.0
tar -czf "$work/changed.tar.gz" -C "$work/changed" demo-1.0
mkdir -p "$package/demo-1.0/debian/source"
echo "3.0 (quilt)" >"$package/demo-1.0/debian/source/format"
printf 'Source: demo\nMaintainer: Nobody <nobody@example.org>\n\nPackage: demo\nArchitecture: all\nDescription: demo\n demo\n' \
    >"$package/demo-1.0/debian/control"
printf 'demo (1.0-1) unstable; urgency=low\n\n  * Initial.\n\n -- Nobody <nobody@example.org>  Sun, 20 Dec 2026 00:00:00 +0000\n' \
    >"$package/demo-1.0/debian/changelog"
(cd "$package" && dpkg-source -b demo-1.0 >/dev/null 2>&1) || { echo "FAIL: dpkg-source -b" >&2; exit 1; }

# A repository whose index lists the genuine files. ORIG: genuine or changed; PACKAGING:
# present or missing.
make_repository() {
    local repo=$1 orig=$2 packaging=$3 pool=$1/pool/main/d/demo
    local index=$repo/dists/$codename/main/source
    mkdir -p "$pool" "$index"
    cp "$package"/demo_1.0* "$pool/"
    (cd "$repo" && dpkg-scansources pool >"$index/Sources" 2>/dev/null)
    {
        printf 'Codename: %s\nSuite: %s\nComponents: main\nSHA256:\n' "$codename" "$codename"
        printf ' %s %s main/source/Sources\n' "$(sha256sum <"$index/Sources" | cut -d' ' -f1)" \
            "$(stat -c %s "$index/Sources")"
    } >"$repo/dists/$codename/Release"
    [[ $orig == genuine ]] || cp "$work/changed.tar.gz" "$pool/demo_1.0.orig.tar.gz"
    [[ $packaging == present ]] || rm "$pool/demo_1.0-1.debian.tar.xz"
}

# Runs the script for "demo" in DIR against REPO through apt's METHOD (copy: fetches like a
# download and leaves a file that fails its check as NAME.FAILED; file: links in place).
run() {
    local dir=$1 repo=$2 method=$3
    mkdir -p "$dir/etc"
    echo "deb [trusted=yes] $method:$repo $codename main" >"$dir/etc/sources.list"
    status=0
    SPHERES_ETC_APT=$dir/etc bash "$script" "$dir/out" demo >"$dir/stdout" 2>"$dir/stderr" || status=$?
}

# name | method | upstream tarball | Debian packaging | expected: debian (unpacked with its
# packaging), upstream (the genuine tarball alone) or refused
cases=(
    "whole|copy|genuine|present|debian"
    "no packaging|copy|genuine|missing|upstream"
    "no packaging, local file mirror|file|genuine|missing|upstream"
    "changed tarball, no packaging|copy|changed|missing|refused"
    "changed tarball, no packaging, local file mirror|file|changed|missing|refused"
    "changed tarball|copy|changed|present|refused"
)
n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name method orig packaging expected <<<"$entry"
    n=$((n + 1))
    dir=$work/case$n
    make_repository "$dir/repo" "$orig" "$packaging"
    run "$dir" "$dir/repo" "$method"
    tree=$dir/out/src/demo
    output="$(cat "$dir/stdout" "$dir/stderr")"
    grep -rqs --include=hello.txt changed "$dir/out/src" &&
        fail "$name: the changed tarball was unpacked: $output"
    case $expected in
    debian | upstream)
        [[ $status -eq 0 ]] || fail "$name: exit status $status: $output"
        [[ $(cat "$tree/hello.txt" 2>/dev/null) == genuine && -f $dir/out/src/demo.done ]] ||
            fail "$name: no genuine tree: $output"
        ;;
    esac
    case $expected in
    debian)
        [[ -f $tree/debian/changelog ]] || fail "$name: unpacked without its packaging"
        ;;
    upstream)
        [[ ! -e $tree/debian ]] || fail "$name: a debian folder in the upstream tree"
        grep -q "upstream tarball demo_1.0.orig.tar.gz from" "$dir/stdout" ||
            fail "$name: no note naming the upstream tarball: $output"
        ;;
    refused)
        [[ $status -eq 1 ]] || fail "$name: exit status $status, not 1: $output"
        [[ ! -e $tree && ! -e $dir/out/src/demo.done ]] || fail "$name: a tree was left: $output"
        [[ $(tail -1 "$dir/stderr") == "error: "*demo* ]] ||
            fail "$name: the last line is not an error naming the package: $output"
        ;;
    esac
done

# Where no tarball passes, the reason is one line, naming what failed and the log.
line=$(cat "$work/case4/stdout" "$work/case4/stderr")
[[ $(wc -l <<<"$line") -eq 1 && $line == *"demo_1.0.orig.tar.gz"*"SHA-256"*"log: "* ]] ||
    fail "a refused upstream tarball is not one line naming it, its SHA-256 and the log: $line"

# Once the mirror is mended, a run in the same folder builds the genuine tarball: what the
# refused run left behind (the .FAILED file among it) is not taken for a download.
make_repository "$work/mended" genuine missing
run "$work/case4" "$work/mended" copy
[[ $status -eq 0 && $(cat "$work/case4/out/src/demo/hello.txt" 2>/dev/null) == genuine ]] ||
    fail "after a refusal the mended mirror's tarball is not built: $(cat "$work/case4/stderr")"

# Odd entries in the sources beside a good one: each named in one line on stderr and skipped
# as apt skips it; the good entry still serves the package. A byte that is no UTF-8 in a
# comment is apt's business alone: that file is read as apt reads it.
# name | what sources.list.d/ gets (made in $etc) | a line on stderr must name
latin1_list() {
    printf '# caf\351\ndeb [trusted=yes] file:%s %s main\n' "$work/good" "$codename" \
        >"$etc/latin1.list"
}
# shellcheck disable=SC2016 # the makers are run by eval
odd=(
    'a byte that is no UTF-8 in a comment|latin1_list|'
    'a folder named *.sources|mkdir "$etc/x.sources"|x.sources: a folder'
    'a dangling *.sources link|ln -s "$etc/gone" "$etc/y.sources"|y.sources: a link to nothing'
    'a dangling *.list link|ln -s "$etc/gone" "$etc/z.list"|z.list: a link to nothing'
)
make_repository "$work/good" genuine present
n=0
for entry in "${odd[@]}"; do
    IFS='|' read -r name make named <<<"$entry"
    n=$((n + 1))
    dir=$work/odd$n
    etc=$dir/etc/sources.list.d
    mkdir -p "$etc"
    eval "$make"
    run "$dir" "$work/good" copy
    output="$(cat "$dir/stdout" "$dir/stderr")"
    [[ $status -eq 0 && -f $dir/out/src/demo/debian/changelog ]] ||
        fail "$name: the good entry did not serve the package (status $status): $output"
    [[ $output != *Traceback* ]] || fail "$name: a Python traceback: $output"
    reports=$(grep -c "^source-list: skipped" "$dir/stderr")
    if [[ -z $named ]]; then
        [[ $reports -eq 0 ]] || fail "$name: a report for a file apt reads: $output"
    else
        if [[ $reports -ne 1 ]] || ! grep -q "^source-list: skipped .*$named" "$dir/stderr"; then
            fail "$name: not one line saying '$named': $output"
        fi
    fi
done
grep -qs "file:$work/good" "$work/odd1/out/apt/etc/sources.list" ||
    fail "the entry after a comment that is no UTF-8 was left out"

# A byte that is no UTF-8 inside an entry reaches apt as it was.
mkdir -p "$work/bytes/etc"
printf 'deb http://example.org/caf\351 %s main\n' "$codename" >"$work/bytes/etc/sources.list"
python3 "$1/scripts/windows/source-list.py" "$work/bytes/out" "$work/bytes/etc" >/dev/null 2>&1
grep -q $'caf\351 ' "$work/bytes/out/sources.list" 2>/dev/null ||
    fail "a byte that is no UTF-8 in an entry was not carried through"

# Where the sources cannot be turned into source entries at all, the script says so itself.
mkdir -p "$work/broken/etc" "$work/broken/bin"
printf '#!/bin/sh\necho "Traceback (most recent call last):" >&2\nexit 1\n' \
    >"$work/broken/bin/python3"
chmod +x "$work/broken/bin/python3"
output=$(SPHERES_ETC_APT=$work/broken/etc PATH="$work/broken/bin:$PATH" bash "$script" \
    "$work/broken/out" demo 2>&1)
status=$?
[[ $status -eq 1 && $(tail -1 <<<"$output") == "error: "*"apt sources"* ]] ||
    fail "a failing source-list.py ends without an error of the script's own: $output"
if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all get-sources checks passed"
