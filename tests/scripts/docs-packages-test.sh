#!/usr/bin/env bash
# docs/platforms.md's table of Debian's package lists names exactly the packages that
# scripts/install-deps.sh installs for each option (the run list as without a display).
# Usage: docs-packages-test.sh SOURCE_DIR
set -uo pipefail
script=$1/scripts/install-deps.sh
docs=$1/docs/platforms.md
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

tick='`'
for list in run test dev windows web; do
    # The row "| `--list` ... | for | packages |": the package column's code spans.
    row=$(grep -m 1 "^| \`--$list\`" "$docs")
    if [[ -z $row ]]; then
        fail "docs/platforms.md has no row for --$list"
        continue
    fi
    documented=$(cut -d'|' -f4 <<<"$row" | grep -o "${tick}[^${tick}]*${tick}" | tr -d "$tick" |
        tr ' ' '\n' | sed '/^$/d' | sort -u)
    installed=$(env -u DISPLAY -u WAYLAND_DISPLAY SPHERES_OS=debian bash "$script" --dry-run \
        "--$list" | sed -n "s/  # $list\$//p" | cut -d' ' -f4- | tr ' ' '\n' | sort -u)
    [[ -n $installed ]] || fail "install-deps.sh printed no $list list"
    missing=$(comm -13 <(echo "$documented") <(echo "$installed") | tr '\n' ' ')
    extra=$(comm -23 <(echo "$documented") <(echo "$installed") | tr '\n' ' ')
    [[ -z $missing ]] || fail "--$list: docs/platforms.md leaves out $missing"
    [[ -z $extra ]] || fail "--$list: docs/platforms.md names $extra, not in the script's list"
done

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "docs-packages: all passed"
