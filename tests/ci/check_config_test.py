#!/usr/bin/env python3
"""check-config.py on the tree's own files and on copies with one mistake each.

Usage: check_config_test.py SOURCE_DIR
"""

import copy
import json
import runpy
import shutil
import sys
import tempfile
import types
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
# The checker's file name has a hyphen, so it is run from its path rather than imported; its
# names are the module's.
check_config = types.SimpleNamespace(**runpy.run_path(str(SOURCE / "tests/ci/check-config.py"),
                                                      run_name="check_config"))


def preset(data, kind, name):
    return next(p for p in data[kind] if p["name"] == name)


# (what is wrong, the change to CMakePresets.json, the change to vcpkg.json, a text the report
# must hold). Each change takes the parsed file and edits it in place.
CASES = [
    ("presets version too old", lambda p: p.update(version=2), None, "version must be"),
    ("minimum CMake below the schema's", lambda p: p["cmakeMinimumRequired"].update(minor=16),
     None, "needs CMake 3.21"),
    ("include needs schema 4", lambda p: p.update(include=["other.json"]), None,
     "unknown key include"),
    ("$schema needs schema 8", lambda p: p.update({"$schema": "x"}), None,
     "unknown key $schema"),
    ("misspelt preset key",
     lambda p: preset(p, "configurePresets", "tests").update(cacheVariable={}), None,
     "tests: unknown key cacheVariable"),
    ("inherits from a missing preset",
     lambda p: preset(p, "configurePresets", "sanitize").update(inherits="test"), None,
     "sanitize inherits from test, which is not there"),
    ("inheritance cycle",
     lambda p: preset(p, "configurePresets", "base").update(inherits="tests"), None,
     "inherits from itself"),
    ("two presets of one name",
     lambda p: p["configurePresets"].append(copy.deepcopy(preset(p, "configurePresets", "tests"))),
     None, "two presets named tests"),
    ("binary folder in the Makefile's build folder",
     lambda p: preset(p, "configurePresets", "release").update(binaryDir="${sourceDir}/build/run"),
     None, "is not under"),
    ("two presets sharing a binary folder",
     lambda p: preset(p, "configurePresets", "library").update(
         binaryDir="${sourceDir}/build/presets/release"), None, "is also release's"),
    ("no generator anywhere in the chain",
     lambda p: preset(p, "configurePresets", "base").pop("generator"), None, "no generator"),
    ("unknown macro", lambda p: preset(p, "configurePresets", "base").update(
        binaryDir="${sourceDir}/build/presets/${preset}"), None, "unknown macro ${preset}"),
    ("condition without its operands", lambda p: preset(p, "configurePresets", "macos").update(
        condition={"type": "equals", "lhs": "${hostSystemName}"}), None,
     "equals condition without rhs"),
    ("cache variable of a wrong type",
     lambda p: preset(p, "configurePresets", "tests")["cacheVariables"].update(SPHERES_WERROR=1),
     None, "SPHERES_WERROR is neither"),
    ("test preset of a missing configure preset",
     lambda p: preset(p, "testPresets", "tests").update(configurePreset="test"), None,
     "configurePreset test is not there"),
    ("build preset of a hidden configure preset",
     lambda p: preset(p, "buildPresets", "tests").update(configurePreset="base"), None,
     "configurePreset base is hidden"),
    ("vcpkg toolchain by a fixed path",
     lambda p: preset(p, "configurePresets", "windows-msvc").update(
         toolchainFile="C:/vcpkg/scripts/buildsystems/vcpkg.cmake"), None, "$env{VCPKG_ROOT}"),
    ("a manifest feature that is not there",
     lambda p: preset(p, "configurePresets", "windows-msvc")["cacheVariables"].update(
         VCPKG_MANIFEST_FEATURES="tests;bench"), None, "names bench"),
    ("a workflow runs a preset that is gone",
     lambda p: p["testPresets"].remove(preset(p, "testPresets", "windows-msvc")), None,
     "windows.yml: runs test preset windows-msvc"),
    ("manifest name in capitals", None, lambda m: m.update(name="Spheres"), "name 'Spheres'"),
    ("manifest version not the project's", None, lambda m: m.update(version="1.0.0"),
     "is not the project's (2.0.0"),
    ("two version fields", None, lambda m: m.update({"version-string": "2.0.0"}),
     "exactly one of"),
    ("unknown manifest key", None, lambda m: m.update(dependency=[]), "unknown key dependency"),
    ("a demo library missing", None, lambda m: m["dependencies"].remove("libepoxy"),
     "dependencies lack libepoxy"),
    ("a test library missing", None,
     lambda m: m["features"]["tests"]["dependencies"].remove("stb"), "tests feature lack stb"),
    ("a dependency listed twice", None, lambda m: m["dependencies"].append("glfw3"),
     "glfw3 is listed twice"),
    ("a dependency name with a capital", None, lambda m: m["dependencies"].append("GLM"),
     "'GLM' is not a package name"),
    ("host that is not a boolean", None,
     lambda m: m["dependencies"][2].update(host="yes"), "host is not a boolean"),
    ("a feature without a description", None,
     lambda m: m["features"]["tests"].pop("description"), "tests: no description"),
    ("a baseline that is no commit", None, lambda m: m.update({"builtin-baseline": "main"}),
     "builtin-baseline is not a commit"),
]


class CheckConfig(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root)
        for name in ("CMakePresets.json", "vcpkg.json", "CMakeLists.txt", "README.md"):
            shutil.copy(SOURCE / name, self.root / name)
        shutil.copytree(SOURCE / ".github/workflows", self.root / ".github/workflows")
        shutil.copytree(SOURCE / "docs", self.root / "docs",
                        ignore=shutil.ignore_patterns("*.png"))

    def edit(self, name, change):
        path = self.root / name
        data = json.loads(path.read_text())
        change(data)
        path.write_text(json.dumps(data))

    def test_the_tree_passes(self):
        self.assertEqual(check_config.check(self.root), [])

    def test_each_mistake_is_reported(self):
        for what, presets, manifest, expected in CASES:
            with self.subTest(what):
                self.setUp()
                if presets:
                    self.edit("CMakePresets.json", presets)
                if manifest:
                    self.edit("vcpkg.json", manifest)
                problems = check_config.check(self.root)
                self.assertTrue(any(expected in p for p in problems),
                                f"no problem with {expected!r} in {problems}")

    def test_broken_json_is_reported_not_raised(self):
        (self.root / "vcpkg.json").write_text('{"name": "spheres",')
        (self.root / "CMakePresets.json").unlink()
        problems = check_config.check(self.root)
        self.assertTrue(any(p.startswith("vcpkg.json: not JSON") for p in problems), problems)
        self.assertTrue(any("CMakePresets.json: cannot be read" in p for p in problems), problems)

    def test_preset_uses_in_documents(self):
        readme = self.root / "README.md"
        readme.write_text(readme.read_text() + "\ncmake --build --preset=nightly\n")
        problems = check_config.check(self.root)
        self.assertIn("README.md: runs build preset nightly, which CMakePresets.json does not "
                      "have", problems)


if __name__ == "__main__":
    unittest.main(verbosity=1)
