#!/usr/bin/env python3
"""docs/testing.md names every test registered in a build folder, and docs/layout.md every
top-level folder of the tree and every folder of src/, so that neither page drifts from the
tree. A GoogleTest program counts by its program name (ctest lists each of its tests on its
own, or the program as NAME_NOT_BUILT before the build); every other test by its ctest name.
The folders are git's tracked ones, or where the tree is no git checkout, those on disk
outside .gitignore's top-level entries.

Usage: docs-tree-test.py SOURCE_DIR BUILD_DIR CTEST"""
import json
import os
import re
import subprocess
import sys


def registered_tests(build_dir, ctest):
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    names = []
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        name = test["name"]
        for index, argument in enumerate(command):
            # The program comes right before its filter, after any emulator's words.
            if argument.startswith("--gtest_filter=") and index > 0:
                name = os.path.basename(command[index - 1])
                name = name[:-4] if name.endswith(".exe") else name
                break
        else:
            if name.endswith("_NOT_BUILT"):
                name = name[:-len("_NOT_BUILT")]
        if name not in names:
            names.append(name)
    return names


def tracked_folders(source_dir):
    """Top-level folders and src/ folders, as paths with a trailing slash."""
    try:
        files = subprocess.run(["git", "-C", source_dir, "ls-files", "-z"], check=True,
                               capture_output=True, text=True).stdout.split("\0")
    except (OSError, subprocess.CalledProcessError):
        files = None
    folders = set()
    if files is not None:
        for path in filter(None, files):
            parts = path.split("/")
            if len(parts) > 1:
                folders.add(parts[0] + "/")
            if len(parts) > 2 and parts[0] == "src":
                folders.add("src/" + parts[1] + "/")
        return sorted(folders)
    ignored = {".git"}
    gitignore = os.path.join(source_dir, ".gitignore")
    if os.path.isfile(gitignore):
        with open(gitignore, encoding="utf-8") as lines:
            for line in lines:
                match = re.fullmatch(r"/([^/*]+)/?", line.strip())
                if match:
                    ignored.add(match.group(1))
    for top in os.listdir(source_dir):
        if top not in ignored and os.path.isdir(os.path.join(source_dir, top)):
            folders.add(top + "/")
    src = os.path.join(source_dir, "src")
    if os.path.isdir(src):
        for sub in os.listdir(src):
            if os.path.isdir(os.path.join(src, sub)):
                folders.add("src/" + sub + "/")
    return sorted(folders)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source_dir, build_dir, ctest = sys.argv[1:]
    with open(os.path.join(source_dir, "docs", "testing.md"), encoding="utf-8") as page:
        testing = page.read()
    with open(os.path.join(source_dir, "docs", "layout.md"), encoding="utf-8") as page:
        layout = page.read()

    problems = []
    tests = registered_tests(build_dir, ctest)
    if not tests:
        problems.append(f"ctest lists no tests in {build_dir}: not a configured build folder?")
    for name in tests:
        if not re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", testing):
            problems.append(f"docs/testing.md does not name the test {name} (registered in "
                            f"{build_dir})")
    folders = tracked_folders(source_dir)
    if not folders:
        problems.append(f"found no folders in {source_dir}")
    for folder in folders:
        # As a code span of its own or the start of one: `src/app/`, `.github/workflows/`.
        if "`" + folder not in layout:
            problems.append(f"docs/layout.md does not name the folder {folder}")

    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    if problems:
        return 1
    print(f"docs-tree: {len(tests)} tests and {len(folders)} folders named")
    return 0


if __name__ == "__main__":
    sys.exit(main())
