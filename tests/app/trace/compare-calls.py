#!/usr/bin/env python3
"""Compares the GL calls of an `apitrace dump` with an expected list.

Usage: compare-calls.py EXPECTED DUMP

The dump's calls are reduced to the program's own: GL calls (not GLX, which is GLFW's), without
the ones apitrace adds itself ("// fake") and without the loader's queries that apitrace hides
(glGetString among them, so the version queries of start-up are not compared). A buffer swap
stays, as "glXSwapBuffers", to mark the end of a frame. Compared are the calls from the
expected list's first call on, through the first frame, and then those after the last frame,
so that the frames in between, whose frame-rate text varies, are cut.

The expected list has one call per line as the dump prints it, without the call number.
"$name" stands for a value such as a GL name or a location: the first occurrence takes it, and
every later one must be the same value. "<...>" matches any text. "@repeat N" and "@end"
enclose lines that occur N times in a row. "#" begins a comment line.
"""

import re
import sys


def read_expected(path):
    lines = []
    stack = []
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("@repeat "):
            stack.append((int(line.split()[1]), []))
        elif line == "@end":
            count, block = stack.pop()
            (stack[-1][1] if stack else lines).extend(block * count)
        else:
            (stack[-1][1] if stack else lines).append((number, line))
    if stack:
        sys.exit(f"{path}: @repeat without @end")
    return lines




def read_calls(path):
    calls = []
    for raw in open(path, encoding="utf-8", errors="replace"):
        line = raw.rstrip("\n")
        if line.endswith("// fake"):
            continue
        match = re.match(r"^\d+ (.*)$", line)
        if not match:
            continue
        call = match.group(1)
        if call.startswith("glXSwapBuffers("):
            calls.append("glXSwapBuffers")
        elif re.match(r"gl[A-Z]", call) and not call.startswith("glX"):
            calls.append(call)
    return calls


def pattern_of(expected, bound):
    """A regular expression for one expected line, given the values bound so far."""
    parts = []
    names = []
    for token in re.split(r"(\$\w+|<\.\.\.>)", expected):
        if token == "<...>":
            parts.append(".*?")
        elif token.startswith("$"):
            name = token[1:]
            if name in bound:
                parts.append(re.escape(bound[name]))
            elif name in names:
                parts.append(f"(?P={name})")
            else:
                names.append(name)
                parts.append(f"(?P<{name}>[^,(){{}}\\s]+)")
        else:
            parts.append(re.escape(token))
    return re.compile("".join(parts) + "$"), names


def main():
    expected = read_expected(sys.argv[1])
    calls = read_calls(sys.argv[2])

    first = expected[0][1]
    start = next((i for i, call in enumerate(calls) if call == first), None)
    if start is None:
        print(f"FAIL: the trace has no call {first}")
        return 1
    calls = calls[start:]
    swaps = [i for i, call in enumerate(calls) if call == "glXSwapBuffers"]
    if not swaps:
        print("FAIL: the trace has no frame")
        return 1
    calls = calls[: swaps[0] + 1] + calls[swaps[-1] + 1 :]

    bound = {}
    for index, (line_number, line) in enumerate(expected):
        actual = calls[index] if index < len(calls) else "(no more calls)"
        regex, names = pattern_of(line, bound)
        match = regex.match(actual)
        if not match:
            print(f"FAIL: call {index + 1} of the compared ones differs (expected list line "
                  f"{line_number})")
            print(f"  expected: {line}")
            print(f"  traced:   {actual[:300]}")
            for name, value in sorted(bound.items()):
                print(f"  ${name} = {value}")
            context = calls[max(0, index - 3) : index + 4]
            print("  traced around it:\n    " + "\n    ".join(c[:160] for c in context))
            return 1
        for name in names:
            bound[name] = match.group(name)
    if len(calls) > len(expected):
        print(f"FAIL: {len(calls) - len(expected)} calls more than expected, the first:")
        print(f"  {calls[len(expected)][:300]}")
        return 1
    print(f"{len(expected)} calls as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
