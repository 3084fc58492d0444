# shellcheck shell=bash
# Folders of a script test's own run, so that two runs at once (two make test-unit of one tree)
# never share one. Sourced by the tests; bash.

# new_scratch PARENT NAME: makes PARENT/NAME.XXXXXX and prints its absolute path.
new_scratch() {
    mkdir -p "$1" && mktemp -d "$(cd "$1" && pwd)/$2.XXXXXX"
}

# keep_scratch_on_failure FOLDER: removes FOLDER when the script exits with status 0; any other
# end keeps it, for its logs, and says where. Installs the EXIT trap, so a script has one.
keep_scratch_on_failure() {
    scratch_folder=$1
    trap remove_scratch_on_success EXIT
}

remove_scratch_on_success() {
    local status=$?
    if [[ $status -eq 0 ]]; then
        rm -rf "$scratch_folder"
    else
        echo "logs kept in $scratch_folder" >&2
    fi
    exit "$status"
}

# private_output PATH: sets out to a new folder beside PATH for this run's results and final
# to PATH; publish_output, called as the run ends, puts out in PATH's place, so that PATH holds
# the last run's results whole.
private_output() {
    mkdir -p "$(dirname "$1")"
    final=$(realpath -m "$1")
    out=$(mktemp -d "$final.XXXXXX") && chmod 755 "$out"
}

publish_output() {
    [[ $out != "$final" ]] || return 0
    if rm -rf "$final" && mv -T "$out" "$final" 2>/dev/null; then
        out=$final
    fi
}
