#!/usr/bin/env python3
"""Writes the system's own apt sources as source-package (deb-src) sources into a folder.

Reads /etc/apt/sources.list and sources.list.d/ (one-line *.list and deb822 *.sources),
keeps the distribution's own suites (named after its codename, so that third-party
repositories, which rarely carry source packages, are left out) and writes
OUT/sources.list and OUT/sources.list.d/system.sources. Nothing under /etc is changed.
Usage: source-list.py OUT [ETC_APT] [CODENAME]; prints how many entries it wrote.
"""
import glob
import os
import re
import sys

out = sys.argv[1]
etc = sys.argv[2] if len(sys.argv) > 2 else "/etc/apt"
codename = sys.argv[3] if len(sys.argv) > 3 else ""


def report(path, reason):
    print("source-list: skipped %s: %s" % (path, reason), file=sys.stderr)


def read(path):
    """The text of a sources file, or None after a one-line report of why it was skipped. apt
    skips what is not a regular file, so this does too, saying so. apt reads bytes: one that is
    no UTF-8 (in a comment, most often) is carried through unchanged."""
    if os.path.isdir(path):
        report(path, "a folder, not a file")
        return None
    if not os.path.isfile(path):
        report(path, "a link to nothing" if os.path.islink(path) else "not a regular file")
        return None
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            return f.read()
    except OSError as error:
        report(path, error.strerror or str(error))
        return None


if not codename:
    release = "/etc/os-release"
    release = release if os.path.lexists(release) else "/usr/lib/os-release"
    for line in (read(release) or "").splitlines():
        if line.startswith("VERSION_CODENAME="):
            codename = line.split("=", 1)[1].strip().strip("\"'")


def ours(suite):
    return suite == codename or suite.startswith(codename + "-")


one_line = []
pattern = re.compile(r"^deb(?:-src)?\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)$")
for path in [etc + "/sources.list"] + sorted(glob.glob(etc + "/sources.list.d/*.list")):
    # Only sources.list itself may be absent.
    if path != etc + "/sources.list" or os.path.lexists(path):
        for line in (read(path) or "").splitlines():
            match = pattern.match(line.split("#", 1)[0].strip())
            if match and ours(match.group(3)):
                options, uri, suite, components = match.groups()
                one_line.append("deb-src %s%s %s %s" % (options or "", uri, suite, components))

stanzas = []
for path in sorted(glob.glob(etc + "/sources.list.d/*.sources")):
    for text in re.split(r"\n\s*\n", read(path) or ""):
        fields = []  # [key, value lines], in order, continuation lines kept
        for line in text.split("\n"):
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and fields:
                fields[-1][1].append(line)
            elif ":" in line:
                key, value = line.split(":", 1)
                fields.append([key.strip(), [value.strip()]])
        values = {key.lower(): lines for key, lines in fields}
        types = " ".join(values.get("types", [""])).split()
        suites = [s for s in " ".join(values.get("suites", [""])).split() if ours(s)]
        enabled = " ".join(values.get("enabled", ["yes"])).strip().lower() != "no"
        if not enabled or not suites or not {"deb", "deb-src"} & set(types):
            continue
        lines = []
        for key, value in fields:
            if key.lower() == "types":
                value = ["deb-src"]
            elif key.lower() == "suites":
                value = [" ".join(suites)]
            lines.append("%s: %s" % (key, value[0]))
            lines.extend(value[1:])
        stanzas.append("\n".join(lines))

os.makedirs(out + "/sources.list.d", exist_ok=True)
with open(out + "/sources.list", "w", encoding="utf-8", errors="surrogateescape") as f:
    f.write("".join(line + "\n" for line in dict.fromkeys(one_line)))
with open(out + "/sources.list.d/system.sources", "w", encoding="utf-8",
          errors="surrogateescape") as f:
    f.write("\n\n".join(stanzas) + ("\n" if stanzas else ""))
print(len(one_line) + len(stanzas))
