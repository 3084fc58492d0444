#!/usr/bin/env bash
# Checks every C++ file of the tree against the committed .clang-format, or formats them with
# --fix. The files are git's tracked ones in a clone, all of them under ROOT otherwise.
# Usage: scripts/check-format.sh [--fix] [ROOT]
# Exit status 77 (a skip for ctest) when no clang-format 14 is found: other versions break a
# few lines differently, so their verdict would not be the committed style's.
set -euo pipefail

fix=""
if [[ ${1:-} == --fix ]]; then
    fix=1
    shift
fi
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)

tool=${CLANG_FORMAT:-}
if [[ -z $tool ]]; then
    for candidate in clang-format-14 clang-format; do
        if command -v "$candidate" >/dev/null 2>&1; then
            tool=$candidate
            break
        fi
    done
fi
if [[ -z $tool ]]; then
    echo "skipped: no clang-format; install clang-format 14 (scripts/install-deps.sh --test)"
    exit 77
fi
version=$("$tool" --version)
if [[ ! $version =~ version\ 14\. ]]; then
    echo "skipped: the committed style is clang-format 14's, and $tool is: $version"
    exit 77
fi

files=()
if [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null) == "$root" ]]; then
    while IFS= read -r f; do files+=("$f"); done < <(git -C "$root" ls-files '*.cpp' '*.h' '*.c')
else
    while IFS= read -r f; do files+=("$f"); done < <(cd "$root" &&
        find . \( -name .git -o -name build -o -name node_modules -o -path ./tests/data \) -prune \
            -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sed 's|^\./||' |
        sort)
fi

if [[ ${#files[@]} -eq 0 ]]; then
    echo "error: no C++ files under $root" >&2
    exit 1
fi
style=--style=file:$root/.clang-format
cd "$root"
if [[ -n $fix ]]; then
    "$tool" "$style" -i "${files[@]}"
    exit 0
fi
bad=()
for f in "${files[@]}"; do
    "$tool" "$style" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [[ ${#bad[@]} -ne 0 ]]; then
    echo "not formatted by .clang-format (make format fixes them):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "${#files[@]} files formatted"
