#!/usr/bin/env python3
"""Every external command that the build and test scripts, the Makefile's recipes and the
CMake files run must come from a Debian package that the matching list of
scripts/install-deps.sh brings (the package itself or what it depends on), or from the base
system (Essential or priority-required packages, as a minbase install has them). A tool that
only this machine happens to have fails here instead of on a newcomer's fresh machine.

The commands are found by scanning: the first word of each simple command in the shell
scripts and recipes (through env, exec, command -v and the like), the names given to
subprocess and child_process calls, and CMake's find_program names. Words that are no
executable on this machine's PATH (functions, patterns, paths) are left out.

Usage: tools-installed-test.py SOURCE_DIR [--list]   (--list prints what was found)
Checks this system's lists; exits 77 (skipped) on a system that is not Debian's or Ubuntu's."""
import fnmatch
import os
import re
import shutil
import subprocess
import sys

# What scans which files, and the install-deps.sh lists that must provide their commands.
# The Makefile's targets get their lists from the Makefile itself. install-deps.sh is left
# out: it calls every system's package manager.
SCOPES = [
    (["cmake/Emscripten.cmake"], ["web"]),
    (["scripts/run-demo.sh", "scripts/xvfb.sh", "scripts/with-xvfb.sh"], ["run"]),
    (["scripts/check-format.sh", "scripts/sanitizer-gl-env.sh", "tests/*.sh", "tests/*.py",
      "tests/CMakeLists.txt", "tests/*/CMakeLists.txt", "CMakeLists.txt", "cmake/*.cmake",
      "src/*/CMakeLists.txt"], ["test"]),
    (["scripts/build-googletest.sh", "scripts/run-bench.sh", "scripts/run-fuzz.sh",
      "bench/*.sh", "fuzz/*.sh"], ["dev"]),
    (["scripts/windows/*"], ["windows", "test"]),
    (["tests/web/*.mjs", "bench/web/*.mjs", "web/*.cmake", "web/*.mjs"], ["web"]),
]
SKIPPED = ["scripts/install-deps.sh", "tests/scripts/install-deps-test.sh"]

# A newcomer has these already: they fetched the project and typed make.
PREREQUISITES = {"git", "make"}

BASH_WORDS = set("""
    ! [[ ]] { } if then else elif fi case esac for select while until do done in function time
    coproc . : [ alias bg bind break builtin caller cd command compgen complete compopt continue
    declare dirs disown echo enable eval exec exit export false fc fg getopts hash help history
    jobs kill let local logout mapfile popd printf pushd pwd read readarray readonly return set
    shift shopt source suspend test times trap true type typeset ulimit umask unalias unset
    wait""".split())
# Commands that run the command after their options: env, exec, ... and the project's own.
WRAPPERS = {"env", "exec", "sudo", "timeout", "nice", "nohup", "setsid", "stdbuf", "xargs",
            "time", "with-xvfb.sh", "sanitizer-gl-env.sh"}
KEYWORDS_BEFORE_COMMAND = {"if", "then", "else", "elif", "do", "while", "until", "!", "{", "time"}
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
NAME = re.compile(r"^[A-Za-z0-9_.+-]+$")


def strip_heredocs(text):
    """Drops here-document bodies, which are data."""
    out, end = [], None
    for line in text.split("\n"):
        if end is not None:
            if line.strip() == end:
                end = None
            out.append("")
            continue
        match = re.search(r"<<-?\s*['\"]?([A-Za-z_]+)['\"]?", line.replace("<<<", "   "))
        if match:
            end = match.group(1)
        out.append(line)
    return "\n".join(out)


def tokens(text):
    """Shell words and operators, roughly as bash splits them. A word is (True, text), an
    operator (False, text). Command substitutions inside double quotes are tokenised in
    place; single-quoted text is kept whole and never mistaken for a command."""
    i, n, word, quoted = 0, len(text), "", False
    out = []

    def flush():
        nonlocal word, quoted
        if word or quoted:
            out.append((True, word if not quoted or word else "''"))
        word, quoted = "", False

    while i < n:
        c = text[i]
        if c == "\\" and i + 1 < n:
            word += text[i + 1] if text[i + 1] != "\n" else ""
            i += 2
        elif c == "'":
            j = text.find("'", i + 1)
            j = n if j < 0 else j
            word += "\0" + text[i + 1:j]
            quoted = True
            i = j + 1
        elif c == '"':
            j, inner = i + 1, ""
            while j < n and text[j] != '"':
                if text[j] == "\\":
                    inner += text[j:j + 2]
                    j += 2
                    continue
                if text.startswith("$(", j) and not text.startswith("$((", j):
                    depth, k = 1, j + 2
                    while k < n and depth:
                        depth += {"(": 1, ")": -1}.get(text[k], 0)
                        k += 1
                    flush()
                    out.append((False, "$("))
                    out.extend(tokens(text[j + 2:k - 1]))
                    out.append((False, ")"))
                    j = k
                    continue
                inner += text[j]
                j += 1
            word += "\0" + inner
            quoted = True
            i = j + 1
        elif c == "$" and text.startswith("${", i):
            depth, j = 1, i + 2
            while j < n and depth:
                depth += {"{": 1, "}": -1}.get(text[j], 0)
                j += 1
            word += text[i:j]
            i = j
        elif c == "$" and text.startswith("$((", i):
            j = text.find("))", i)
            j = n if j < 0 else j + 2
            word += text[i:j]
            i = j
        elif c == "$" and text.startswith("$(", i):
            flush()
            out.append((False, "$("))
            i += 2
        elif c == "#" and not word and not quoted:
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c in " \t\r":
            flush()
            i += 1
        elif c in "<>":
            flush()
            j = i
            while j < n and text[j] in "<>&":
                j += 1
            if text.startswith("(", j):  # process substitution
                out.append((False, "$("))
                i = j + 1
                continue
            out.append((False, "redirect"))
            i = j
        elif c in "\n;|&()`":
            flush()
            op = text[i:i + 2] if text[i:i + 2] in ("&&", "||", ";;", "|&") else c
            out.append((False, op))
            i += len(op)
        else:
            word += c
            i += 1
    flush()
    return out


def shell_commands(text):
    """The command names of a shell text (see the module's text)."""
    found = []
    # pending: the words just taken for commands that may yet turn out to be a case pattern
    # ("a | b)") or a function's name ("name()").
    start, depth, pending, skip_next, after_wrapper, case_words = True, 0, [], False, None, 0
    for is_word, value in tokens(strip_heredocs(text)):
        if not is_word:
            pattern = value == ")" and depth == 0
            if pattern:
                for word in pending:
                    found.remove(word)  # a case pattern, not a command
            elif value == ")":
                depth -= 1
            elif value in ("(", "$("):
                if value == "(":
                    for word in pending[-1:]:
                        found.remove(word)  # name() starts a function
                depth += 1
            if value != "|":
                pending = []
            if value == "redirect":
                skip_next = True
                continue
            start = value != ")" or pattern
            after_wrapper = None
            continue
        if skip_next:
            skip_next = False
            continue
        if not start:
            pending = []
        if after_wrapper is not None:
            # env's -u NAME, timeout's duration, command -v NAME.
            if value.startswith("-"):
                if after_wrapper == "env" and value in ("-u", "--unset"):
                    skip_next = True
                continue
            if ASSIGNMENT.match(value) or (after_wrapper == "timeout" and value[:1].isdigit()):
                continue
            after_wrapper = None
        if not start:
            if value in ("in", "do") and case_words:
                case_words = 0
                start = value == "do"
            continue
        if ASSIGNMENT.match(value):
            continue
        if value in ("for", "case", "select", "function"):
            start, case_words = False, 1
            continue
        start = value in KEYWORDS_BEFORE_COMMAND
        if start:
            continue
        name = os.path.basename(value)
        if name in WRAPPERS or value == "command":
            if value != "command":
                found.append(name)
            after_wrapper, start = name, True
            continue
        if "\0" in value or "$" in value or not NAME.match(value) or value in BASH_WORDS:
            continue
        found.append(value)
        pending.append(value)
    return found


def makefile_commands(text):
    """{target: command names of its recipe}, and {target: (prerequisites, install-deps lists,
    targets it runs through $(MAKE))}."""
    variables = dict(re.findall(r"^([A-Z_]+)\s*[:?]?=\s*(.*)$", text, re.M))

    def expand(line):
        line = line.replace("$(MAKE)", "make")
        for _ in range(5):
            line = re.sub(r"\$\(([A-Z_]+)\)", lambda m: variables.get(m.group(1), "X"), line)
        while re.search(r"\$\([^()]*\)", line):
            line = re.sub(r"\$\([^()]*\)", "X", line)
        return line.replace("$$", "$")

    text = re.sub(r"\\\n", " ", text)
    recipes, graph, target = {}, {}, None
    for line in text.split("\n"):
        if line.startswith("\t") and target:
            recipe = expand(line.strip().lstrip("@-"))
            recipes[target] = recipes.get(target, "") + recipe + "\n"
            lists = re.findall(r"install-deps\.sh((?: --[a-z]+)*)", recipe)
            graph[target][1].update(w[2:] for ws in lists for w in ws.split())
            graph[target][2].update(re.findall(r"\bmake (\S+)", recipe))
            continue
        match = re.match(r"^([^\s:=#][^:=]*):(?!=)(.*)$", line)
        target = None
        if match and not match.group(1).startswith("."):
            target = expand(match.group(1)).strip()
            prerequisites = expand(match.group(2)).split()
            graph[target] = (set(prerequisites), set(), set())
    return {t: shell_commands(r) for t, r in recipes.items()}, graph


def target_ways(graph):
    """{target: the sets of install-deps.sh lists that are in place when its recipe runs, one
    per way make reaches it}: the lists its prerequisites install, with those of each target
    that has it as a prerequisite or runs it through $(MAKE)."""
    own = {}

    def before(target, seen=()):
        if target not in own:
            lists = set(graph[target][1])
            for p in graph[target][0]:
                if p in graph and p not in seen:
                    lists |= before(p, seen + (target,))
            own[target] = lists
        return own[target]

    parents = {t: set() for t in graph}
    for t, (prerequisites, _lists, calls) in graph.items():
        for child in prerequisites | calls:
            if child in parents:
                parents[child].add(t)
    ways = {}

    def way(target, seen=()):
        if target not in ways:
            found = set()
            for parent in parents[target] - set(seen):
                found |= {w | before(target) for w in way(parent, seen + (target,))}
            ways[target] = found or {frozenset(before(target))}
        return ways[target]

    return {t: way(t) for t in graph}


def other_commands(path, text):
    if path.endswith(".py"):
        return re.findall(r"subprocess\.\w+\(\s*\[\s*[\"']([\w.+-]+)[\"']", text)
    if path.endswith(".mjs"):
        names = re.findall(r"(?:spawn|spawnSync|execFile|execFileSync)\(\s*'([\w.+-]+)'", text)
        # The Chromium candidates: one of them must be installed; checked as the first.
        names += re.findall(r"for \(const name of \['([\w.+-]+)'", text)
        return names
    if path.endswith(".cmake") or path.endswith("CMakeLists.txt"):
        names = []
        for args in re.findall(r"find_program\(\s*\w+\s+([^)]*)\)", text):
            words = [w for w in args.split() if w.isupper() is False or w in ("NAMES",)]
            words = [w for w in words if w not in ("NAMES", "REQUIRED")]
            available = [w for w in words if shutil.which(w)]
            names += available[:1] or words[:1]
        return names
    return shell_commands(text)


def run(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout


def dry_run(script, name):
    """install-deps.sh's line for one list on this system; the run list as without a display
    (its largest form)."""
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    output = subprocess.run(["bash", script, "--dry-run", "--" + name], capture_output=True,
                            text=True, env=environment).stdout
    for line in output.splitlines():
        if line.endswith("  # " + name):
            return line.split("  # ")[0]
    raise SystemExit(f"install-deps.sh --dry-run --{name} printed no {name} list: {output}")


def list_packages(script, name):
    return dry_run(script, name).split()[3:]


def closure(packages):
    """The packages with everything they depend on (Depends, Pre-Depends), as apt knows them."""
    output = run("apt-cache", "depends", "--recurse", "--important", *packages)
    return {line.strip("<>").split(":")[0] for line in output.splitlines()
            if line and not line.startswith(" ")} | set(packages)


def owner(path):
    """The package that installs path, trying the /usr-merged spellings and the link's target."""
    candidates = [path, os.path.realpath(path)]
    for p in list(candidates):
        for a, b in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")):
            if p.startswith(a):
                candidates.append(b + p[len(a):])
            elif p.startswith(b):
                candidates.append(a + p[len(b):])
    for p in candidates:
        for line in run("dpkg", "-S", p).splitlines():
            if ": " in line and not line.startswith("diversion"):
                return line.split(":")[0].split(",")[0].strip()
    return None


def owned_executable(command):
    """(path, package) of the first executable named command on the PATH that a package
    installs; else (the first one found, None), or (None, None) where there is none. A
    machine's own stand-ins (/usr/local, a user's tool folders) are passed over."""
    first = None
    for folder in os.environ.get("PATH", "").split(os.pathsep) + ["/usr/sbin", "/sbin"]:
        path = shutil.which(command, path=folder) if folder else None
        if path is None:
            continue
        first = first or path
        package = owner(path)
        if package:
            return path, package
    return first, None


def base_package(package):
    fields = run("dpkg-query", "-W", "-f=${Essential} ${Priority}", package).split()
    return "yes" in fields or "required" in fields


# The scan itself, on small texts: text -> the commands it must find, in order.
SCAN_CASES = [
    ("env -u DISPLAY FOO=1 xprop -id 1", ["env", "xprop"]),
    ('x=$(xdotool search) && y="a $(import -window root) b"', ["xdotool", "import"]),
    ("case $a in\n  xvfb | nm) cmake ;;\nesac", ["cmake"]),
    ("cat >f <<EOF\nxprop\nEOF\nnm x", ["cat", "nm"]),
    ("command -v apitrace >/dev/null || exit 77", ["apitrace"]),
    ("awk '{ print; xprop }' f # xprop", ["awk"]),
    ("if ! grep -q x f; then sed -n p f\nfi", ["grep", "sed"]),
    ("for t in xprop xdotool; do echo \"$t\"; done", []),
    ("X/scripts/with-xvfb.sh ctest -L gl", ["with-xvfb.sh", "ctest"]),
    ("grep a f | sed b)", ["grep", "sed"]),
    ("timeout 5 convert a b 2>&1 | tail -1", ["timeout", "convert", "tail"]),
    ("shot() {\n    Xvfb :1 &\n}", ["Xvfb"]),
    ("diff <(sort a) b >/dev/null", ["diff", "sort"]),
]


def main():
    source = os.path.abspath(sys.argv[1])
    wrong = [(text, shell_commands(text), want) for text, want in SCAN_CASES
             if shell_commands(text) != want]
    for text, got, want in wrong:
        print(f"FAIL: the scan of {text!r} found {got}, not {want}", file=sys.stderr)
    if wrong:
        return 1
    script = os.path.join(source, "scripts", "install-deps.sh")
    if (not shutil.which("dpkg") or not shutil.which("apt-cache")
            or not dry_run(script, "run").startswith("apt-get ")):
        print("tools-installed: not a Debian or Ubuntu system with dpkg and apt: skipped")
        return 77
    uses = {}  # command -> {(frozenset of lists in place, where it was seen)}

    def note(command, lists, place):
        if command not in PREREQUISITES:
            uses.setdefault(command, set()).add((frozenset(lists), place))

    for folder, _dirs, files in os.walk(source):
        rel = os.path.relpath(folder, source)
        if rel.split(os.sep)[0] in ("build", ".git", "node_modules") or "node_modules" in rel:
            continue
        for file in files:
            path = os.path.normpath(os.path.join(rel, file))
            if path in SKIPPED:
                continue
            lists = next((ls for patterns, ls in SCOPES
                          if any(fnmatch.fnmatch(path, p) for p in patterns)), None)
            if lists is None:
                continue
            with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            if not (path.endswith((".sh", ".py", ".mjs", ".cmake", "CMakeLists.txt"))
                    or text.startswith("#!")):
                continue
            for command in other_commands(path, text):
                note(command, lists, path)
    with open(os.path.join(source, "Makefile"), encoding="utf-8") as f:
        recipes, graph = makefile_commands(f.read())
    ways = target_ways(graph)
    for target, commands in recipes.items():
        for command in commands:
            for lists in ways[target]:
                note(command, lists, f"Makefile ({target})")

    packages = {}
    for name in sorted({n for u in uses.values() for lists, _ in u for n in lists}):
        packages[name] = list_packages(script, name)
    provided = {}

    def provides(lists):
        # test brings run, and dev brings test, as install-deps.sh chooses them.
        lists = set(lists)
        lists |= {"test"} if "dev" in lists else set()
        lists |= {"run"} if lists else set()
        key = frozenset(lists)
        if key not in provided:
            provided[key] = closure([p for n in sorted(lists) for p in packages.get(n, [])])
        return provided[key]

    failures, checked = [], 0
    for command in sorted(uses):
        path, package = owned_executable(command)
        if path is None:
            continue  # no executable of that name: a word the scan took for a command
        checked += 1
        places = ", ".join(sorted({place for _, place in uses[command]}))
        if package is None:
            failures.append(f"{command} ({path}, used in {places}) comes from no package")
            continue
        base = base_package(package)
        if "--list" in sys.argv:
            print(f"{command}: {package}{' (base)' if base else ''}: {places}")
        if base:
            continue
        for lists, place in sorted(uses[command], key=lambda u: (sorted(u[0]), u[1])):
            if package not in provides(lists):
                failures.append(f"{command} (package {package}, used in {place}) is in no"
                                f" package of the install-deps.sh lists"
                                f" {' + '.join(sorted(lists)) or '(none)'}")
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print(f"tools-installed: all passed ({checked} commands)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
