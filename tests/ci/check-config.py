#!/usr/bin/env python3
"""Checks CMakePresets.json and vcpkg.json against the parts of their schemas that matter here.

The published JSON schemas cannot be fetched at test time, so this is a structural check written
from them: the keys each object may have and their types, the presets' inheritance resolved
(every name found, no cycle), every binary folder inside build/presets/ and distinct, the macros
CMake knows, the vcpkg manifest's names, version and dependencies. It also checks the files
against the rest of the tree: the manifest's version is the project's, the vcpkg preset asks for
features the manifest has, and every preset that a workflow or a document runs exists.

Usage: check-config.py SOURCE_DIR   (prints each problem; exits 1 when there is one)
"""

import json
import re
import sys
from pathlib import Path

# The CMake release that reads each presets schema version.
SCHEMA_CMAKE = {3: (3, 21), 4: (3, 23), 5: (3, 24), 6: (3, 25), 7: (3, 27), 8: (3, 28)}

TOP_KEYS = {"version", "cmakeMinimumRequired", "configurePresets", "buildPresets",
            "testPresets", "vendor"}
TOP_KEYS_SINCE = {"include": 4, "packagePresets": 6, "workflowPresets": 6, "$schema": 8}

COMMON_KEYS = {"name", "hidden", "inherits", "displayName", "description", "environment",
               "vendor", "condition"}
PRESET_KEYS = {
    "configurePresets": COMMON_KEYS | {"generator", "architecture", "toolset", "binaryDir",
                                       "installDir", "cmakeExecutable", "cacheVariables",
                                       "toolchainFile", "warnings", "errors", "debug"},
    "buildPresets": COMMON_KEYS | {"configurePreset", "inheritConfigureEnvironment", "jobs",
                                   "targets", "configuration", "cleanFirst", "verbose",
                                   "nativeToolOptions"},
    "testPresets": COMMON_KEYS | {"configurePreset", "inheritConfigureEnvironment",
                                  "configuration", "overwriteConfigurationFile", "output",
                                  "filter", "execution"},
}
CONDITION_TYPES = {"const", "equals", "notEquals", "inList", "notInList", "matches",
                   "notMatches", "anyOf", "allOf", "not"}
MACROS = {"sourceDir", "sourceParentDir", "sourceDirName", "presetName", "generator",
          "hostSystemName", "dollar"}
MACROS_SINCE = {"fileDir": 4, "pathListSep": 5}

MANIFEST_KEYS = {"$schema", "$comment", "name", "version", "version-string", "version-semver",
                 "version-date", "port-version", "maintainers", "description", "homepage",
                 "documentation", "license", "supports", "dependencies", "features",
                 "default-features", "builtin-baseline", "overrides", "vcpkg-configuration"}
VERSION_KEYS = {"version", "version-string", "version-semver", "version-date"}
DEPENDENCY_KEYS = {"name", "host", "features", "default-features", "platform", "version>="}
PACKAGE_NAME = re.compile(r"^[a-z0-9]+(-[a-z0-9]+)*$")
# What the build looks for (cmake/Dependencies.cmake): the demo's libraries and pkg-config
# for libepoxy, and the tests' libraries in the tests feature.
REQUIRED_DEPENDENCIES = {None: {"glfw3", "libepoxy", "pkgconf"}, "tests": {"gtest", "glm", "stb"}}


def load(path, problems):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except OSError as error:
        problems.append(f"{path.name}: cannot be read: {error.strerror}")
    except json.JSONDecodeError as error:
        problems.append(f"{path.name}: not JSON: {error}")
    return None


def check_macros(text, where, version, problems):
    for match in re.finditer(r"\$(\w*)\{([^}]*)\}", text):
        kind, name = match.groups()
        if kind in ("env", "penv", "vendor"):
            continue
        if kind or (name not in MACROS and MACROS_SINCE.get(name, 99) > version):
            problems.append(f"{where}: unknown macro {match.group(0)}")


def check_condition(condition, where, problems):
    if isinstance(condition, bool) or condition is None:
        return
    if not isinstance(condition, dict) or condition.get("type") not in CONDITION_TYPES:
        problems.append(f"{where}: condition without a known type")
        return
    kind = condition["type"]
    needs = {"equals": ("lhs", "rhs"), "notEquals": ("lhs", "rhs"), "inList": ("string", "list"),
             "notInList": ("string", "list"), "matches": ("string", "regex"),
             "notMatches": ("string", "regex"), "anyOf": ("conditions",),
             "allOf": ("conditions",), "not": ("condition",), "const": ("value",)}[kind]
    for key in needs:
        if key not in condition:
            problems.append(f"{where}: {kind} condition without {key}")
    for sub in condition.get("conditions", []):
        check_condition(sub, where, problems)
    if "condition" in condition:
        check_condition(condition["condition"], where, problems)


def resolve(kind, presets, problems):
    """Each preset's fields with those it inherits filled in, or None where inheritance fails."""
    by_name = {}
    for index, preset in enumerate(presets):
        if not isinstance(preset, dict) or not isinstance(preset.get("name"), str):
            problems.append(f"{kind}[{index}]: a preset without a name")
            continue
        if preset["name"] in by_name:
            problems.append(f"{kind}: two presets named {preset['name']}")
        by_name[preset["name"]] = preset

    resolved = {}

    def fields(name, chain):
        if name in resolved:
            return resolved[name]
        if name in chain:
            problems.append(f"{kind}: {name} inherits from itself ({' -> '.join(chain + [name])})")
            return None
        preset = by_name[name]
        parents = preset.get("inherits", [])
        parents = [parents] if isinstance(parents, str) else parents
        merged = {}
        for parent in parents:
            if parent not in by_name:
                problems.append(f"{kind}: {name} inherits from {parent}, which is not there")
                return None
            inherited = fields(parent, chain + [name])
            if inherited is None:
                return None
            # The first parent wins over later ones; the preset's own fields over all.
            for key, value in inherited.items():
                if key in ("cacheVariables", "environment"):
                    merged[key] = {**value, **merged.get(key, {})}
                elif key not in merged and key not in ("name", "hidden", "inherits"):
                    merged[key] = value
        result = dict(merged)
        for key, value in preset.items():
            if key in ("cacheVariables", "environment") and isinstance(value, dict):
                result[key] = {**merged.get(key, {}), **value}
            else:
                result[key] = value
        resolved[name] = result
        return result

    for name in by_name:
        fields(name, [])
    return {name: resolved.get(name) for name in by_name}


def check_presets(root, problems, features):
    presets_path = root / "CMakePresets.json"
    data = load(presets_path, problems)
    if data is None:
        return {}
    if not isinstance(data, dict):
        problems.append("CMakePresets.json: not an object")
        return {}
    version = data.get("version")
    if not isinstance(version, int) or isinstance(version, bool) or version < 3:
        problems.append("CMakePresets.json: version must be an integer, 3 or newer")
        return {}
    for key in data:
        if key not in TOP_KEYS and TOP_KEYS_SINCE.get(key, 99) > version:
            problems.append(f"CMakePresets.json: unknown key {key} in version {version}")
    needed = SCHEMA_CMAKE.get(version)
    minimum = data.get("cmakeMinimumRequired", {})
    if needed and isinstance(minimum, dict):
        given = (minimum.get("major", 0), minimum.get("minor", 0))
        if given < needed:
            problems.append(f"CMakePresets.json: version {version} needs CMake "
                            f"{needed[0]}.{needed[1]}, but cmakeMinimumRequired says "
                            f"{given[0]}.{given[1]}")

    all_resolved = {}
    for kind, keys in PRESET_KEYS.items():
        presets = data.get(kind, [])
        if not isinstance(presets, list):
            problems.append(f"CMakePresets.json: {kind} is not a list")
            continue
        for preset in presets:
            if not isinstance(preset, dict):
                continue
            where = f"{kind} {preset.get('name')}"
            for key in preset:
                if key not in keys:
                    problems.append(f"{where}: unknown key {key}")
            check_macros(json.dumps(preset), where, version, problems)
            check_condition(preset.get("condition"), where, problems)
            cache = preset.get("cacheVariables", {})
            for variable, value in cache.items() if isinstance(cache, dict) else []:
                if not (isinstance(value, (str, bool)) or value is None or
                        (isinstance(value, dict) and "value" in value)):
                    problems.append(f"{where}: cache variable {variable} is neither a string, "
                                    "a boolean nor a {type, value} object")
        all_resolved[kind] = resolve(kind, presets, problems)

    configure = all_resolved.get("configurePresets", {})
    folders = {}
    for name, preset in configure.items():
        if preset is None or preset.get("hidden"):
            continue
        for key in ("generator", "binaryDir"):
            if not isinstance(preset.get(key), str):
                problems.append(f"configurePresets {name}: no {key} (none inherited either)")
        folder = preset.get("binaryDir")
        if isinstance(folder, str):
            folder = folder.replace("${presetName}", name)
            # The Makefile's builds are build/<name>; presets stay out of their way.
            if not folder.startswith("${sourceDir}/build/presets/"):
                problems.append(f"configurePresets {name}: binaryDir {folder} is not under "
                                "${sourceDir}/build/presets/")
            if folder in folders:
                problems.append(f"configurePresets {name}: binaryDir {folder} is also "
                                f"{folders[folder]}'s")
            folders[folder] = name
        toolchain = preset.get("toolchainFile", "")
        if "vcpkg.cmake" in toolchain:
            if not toolchain.startswith("$env{VCPKG_ROOT}/"):
                problems.append(f"configurePresets {name}: vcpkg's toolchain not found through "
                                "$env{VCPKG_ROOT}")
            wanted = str(preset.get("cacheVariables", {}).get("VCPKG_MANIFEST_FEATURES", ""))
            for feature in filter(None, wanted.split(";")):
                if features is not None and feature not in features:
                    problems.append(f"configurePresets {name}: VCPKG_MANIFEST_FEATURES names "
                                    f"{feature}, which vcpkg.json does not have")

    for kind in ("buildPresets", "testPresets"):
        for name, preset in all_resolved.get(kind, {}).items():
            if preset is None:
                continue
            target = preset.get("configurePreset")
            if target is None:
                if not preset.get("hidden"):
                    problems.append(f"{kind} {name}: no configurePreset")
            elif target not in configure:
                problems.append(f"{kind} {name}: configurePreset {target} is not there")
            elif configure[target] is not None and configure[target].get("hidden"):
                problems.append(f"{kind} {name}: configurePreset {target} is hidden")
    return {kind: {name for name, preset in presets.items()
                   if preset is not None and not preset.get("hidden")}
            for kind, presets in all_resolved.items()}


def check_dependencies(dependencies, where, problems):
    names = set()
    if not isinstance(dependencies, list):
        problems.append(f"{where}: dependencies is not a list")
        return names
    for dependency in dependencies:
        if isinstance(dependency, dict):
            for key in dependency:
                if key not in DEPENDENCY_KEYS:
                    problems.append(f"{where}: dependency key {key} is unknown")
            name = dependency.get("name")
            if "host" in dependency and not isinstance(dependency["host"], bool):
                problems.append(f"{where}: {name}: host is not a boolean")
        else:
            name = dependency
        if not isinstance(name, str) or not PACKAGE_NAME.match(name):
            problems.append(f"{where}: {name!r} is not a package name")
            continue
        if name in names:
            problems.append(f"{where}: {name} is listed twice")
        names.add(name)
    return names


def project_version(root):
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\s*\(\s*\w+\s+VERSION\s+([0-9.]+)", text)
    return match.group(1) if match else None


def check_manifest(root, problems):
    """The manifest's feature names, or None when it cannot be read."""
    data = load(root / "vcpkg.json", problems)
    if data is None:
        return None
    if not isinstance(data, dict):
        problems.append("vcpkg.json: not an object")
        return None
    for key in data:
        if key not in MANIFEST_KEYS:
            problems.append(f"vcpkg.json: unknown key {key}")
    name = data.get("name")
    if not isinstance(name, str) or not PACKAGE_NAME.match(name):
        problems.append(f"vcpkg.json: name {name!r} is not a package name (lower case, digits, "
                        "dashes)")
    versions = VERSION_KEYS & data.keys()
    if len(versions) != 1:
        problems.append(f"vcpkg.json: needs exactly one of {sorted(VERSION_KEYS)}")
    elif "version" in data:
        if not re.match(r"^\d+(\.\d+)*$", str(data["version"])):
            problems.append(f"vcpkg.json: version {data['version']!r} is not dotted numbers")
        elif data["version"] != project_version(root):
            problems.append(f"vcpkg.json: version {data['version']} is not the project's "
                            f"({project_version(root)} in CMakeLists.txt)")
    baseline = data.get("builtin-baseline")
    if baseline is not None and not re.match(r"^[0-9a-f]{40}$", str(baseline)):
        problems.append("vcpkg.json: builtin-baseline is not a commit")

    found = {None: check_dependencies(data.get("dependencies", []), "vcpkg.json", problems)}
    features = data.get("features", {})
    if not isinstance(features, dict):
        problems.append("vcpkg.json: features is not an object")
        features = {}
    for feature, body in features.items():
        where = f"vcpkg.json feature {feature}"
        if not PACKAGE_NAME.match(feature):
            problems.append(f"{where}: not a feature name")
        if not isinstance(body, dict) or not isinstance(body.get("description"), (str, list)):
            problems.append(f"{where}: no description")
            continue
        found[feature] = check_dependencies(body.get("dependencies", []), where, problems)
    for feature, names in REQUIRED_DEPENDENCIES.items():
        missing = names - found.get(feature, set())
        if missing:
            where = f"the {feature} feature" if feature else "the dependencies"
            problems.append(f"vcpkg.json: {where} lack {', '.join(sorted(missing))}")
    return set(features)


# `cmake --preset X`, `cmake --build --preset X`, `ctest --preset X`, with = or a space.
PRESET_USES = [
    ("buildPresets", re.compile(r"cmake\s+--build\s+--preset(?:=|\s+)([\w.-]+)")),
    ("configurePresets", re.compile(r"cmake\s+--preset(?:=|\s+)([\w.-]+)")),
    ("testPresets", re.compile(r"ctest\s+--preset(?:=|\s+)([\w.-]+)")),
]


def check_uses(root, names, problems):
    files = sorted((root / ".github" / "workflows").glob("*.y*ml"))
    files += [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    for path in files:
        if not path.is_file():
            continue
        text = path.read_text(encoding="utf-8")
        for kind, pattern in PRESET_USES:
            for match in pattern.finditer(text):
                if match.group(1) not in names.get(kind, set()):
                    problems.append(f"{path.relative_to(root)}: runs {kind[:-7]} preset "
                                    f"{match.group(1)}, which CMakePresets.json does not have")


def check(root):
    root = Path(root)
    problems = []
    features = check_manifest(root, problems)
    names = check_presets(root, problems, features)
    if names:
        check_uses(root, names, problems)
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = check(sys.argv[1])
    for problem in problems:
        print(problem)
    print(f"CMakePresets.json and vcpkg.json: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
