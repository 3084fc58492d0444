#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each.
# Usage: scripts/run-fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=$(realpath "$1")
seconds=$2
root=$(realpath "$(dirname "$0")/..")
status=0

for exe in "$build"/fuzz/*_fuzz; do
    [[ -x $exe ]] || continue
    name=$(basename "$exe")
    corpus=$build/corpus-$name
    mkdir -p "$corpus"
    seeds=()
    limits=()
    case $name in
        bmp_fuzz | bmp_rgba_fuzz)
            seeds+=("$root/tests/data/bmpsuite")
            [[ -d $root/fuzz/seeds/bmp ]] && seeds+=("$root/fuzz/seeds/bmp")
            # An input of at most a few KB never justifies a large picture: a decoder that
            # allocates what a header claims trips the limit.
            limits+=(-malloc_limit_mb=64 -rss_limit_mb=1024)
            ;;
        *)
            [[ -d $root/fuzz/seeds/${name%_fuzz} ]] && seeds+=("$root/fuzz/seeds/${name%_fuzz}")
            ;;
    esac
    # bmpsuite keeps its files in subfolders; libFuzzer reads only the top of each folder.
    expanded=()
    for s in "${seeds[@]}"; do
        while IFS= read -r d; do expanded+=("$d"); done < <(find "$s" -type d)
    done
    echo "== $name for ${seconds}s"
    (cd "$build" && "$exe" -max_total_time="$seconds" -print_final_stats=1 "${limits[@]}" \
        -artifact_prefix="$build/$name-" "$corpus" "${expanded[@]}") || status=1
done
exit $status
