#!/usr/bin/env bash
# CMakePresets.json and vcpkg.json against the parts of their schemas that matter here and
# against the tree (tests/ci/check-config.py), then the check itself on copies with one mistake
# each. Then CMake reads the presets itself, where it is given (3.21 or newer reads them).
# Usage: config-files-test.sh SOURCE_DIR [CMAKE]
set -uo pipefail
source_dir=$1
cmake=${2:-}
if ! command -v python3 >/dev/null 2>&1; then
    echo "skipped: python3 is missing"
    exit 77
fi
failures=0
python3 "$source_dir/tests/ci/check-config.py" "$source_dir" || failures=$((failures + 1))
python3 "$source_dir/tests/ci/check_config_test.py" "$source_dir" || failures=$((failures + 1))
if [[ -n $cmake ]]; then
    (cd "$source_dir" && "$cmake" --list-presets=all >/dev/null) || {
        echo "FAIL: cmake --list-presets=all rejects CMakePresets.json" >&2
        failures=$((failures + 1))
    }
fi
exit $((failures > 0))
