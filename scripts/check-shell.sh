#!/usr/bin/env bash
# Checks every shell script of the tree with ShellCheck, at every severity: the *.sh files and
# any other file whose first line starts a shell. The files are git's tracked ones in a clone,
# all of them under ROOT otherwise.
# Usage: scripts/check-shell.sh [ROOT]
# Exit status 77 (a skip for ctest) when shellcheck is not installed.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd -P)

if ! command -v shellcheck >/dev/null 2>&1; then
    echo "skipped: no shellcheck; install it (scripts/install-deps.sh --test)"
    exit 77
fi

cd "$root"
candidates=()
if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$root" ]]; then
    while IFS= read -r -d '' f; do candidates+=("$f"); done < <(git ls-files -z)
else
    while IFS= read -r -d '' f; do candidates+=("${f#./}"); done < <(
        find . \( -name .git -o -name build -o -name node_modules -o -path ./tests/data \) \
            -prune -o -type f -print0 | sort -z)
fi
files=()
for f in "${candidates[@]}"; do
    [[ -f $f && ! -L $f ]] || continue
    if [[ $f == *.sh ]] ||
        head -n 1 "$f" 2>/dev/null | grep -Eq '^#!(/usr)?/bin/(env +)?(ba|da|k)?sh( |$)'; then
        files+=("$f")
    fi
done
if [[ ${#files[@]} -eq 0 ]]; then
    echo "error: no shell scripts under $root" >&2
    exit 1
fi
# Sourced files are followed, named from the top of the tree in their source= directives.
if ! shellcheck --external-sources "${files[@]}" >&2; then
    echo "ShellCheck found the problems above in the tree's scripts" >&2
    exit 1
fi
echo "${#files[@]} shell scripts pass ShellCheck"
