#!/usr/bin/env python3
"""Runs every GoogleTest program of the Windows build with a label once, under wine.

ctest starts one process per test case; under wine each start costs seconds, so the GL
suite alone would take a quarter of an hour. Here each program runs all its cases in one
process, several programs at a time, and its output is shown when it fails.
Usage: run-tests.py BUILD_DIR LABEL [JOBS]   (GL programs need DISPLAY: scripts/with-xvfb.sh)
"""
import concurrent.futures
import json
import subprocess
import sys
import time

build, label = sys.argv[1], sys.argv[2]
jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 4
timeout = 300  # seconds for one program; the slowest takes about 15 under load

listing = subprocess.run(["ctest", "--show-only=json-v1", "-L", label], cwd=build,
                         check=True, capture_output=True, text=True)
programs = {}  # program -> (emulator, working folder, number of cases)
for test in json.loads(listing.stdout)["tests"]:
    command = test["command"]
    exe = [part for part in command if part.endswith(".exe")]
    if not exe:
        continue  # a script test; these run on the build host, not under wine
    at = command.index(exe[0])
    folder = next((p["value"] for p in test.get("properties", [])
                   if p["name"] == "WORKING_DIRECTORY"), build)
    emulator, _, count = programs.get(exe[0], (command[:at], folder, 0))
    programs[exe[0]] = (emulator, folder, count + 1)
if not programs:
    sys.exit("error: no test programs with the label %s in %s" % (label, build))


def run(exe):
    emulator, folder, count = programs[exe]
    start = time.monotonic()
    try:
        result = subprocess.run(emulator + [exe, "--gtest_brief=1"], cwd=folder,
                                capture_output=True, text=True, errors="replace",
                                timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        output = expired.stdout or ""
        if isinstance(output, bytes):
            output = output.decode(errors="replace")
        result = subprocess.CompletedProcess(expired.cmd, -1, output,
                                             "timed out after %d s\n" % timeout)
    return exe, count, result, time.monotonic() - start


failed = 0
cases = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for exe, count, result, seconds in pool.map(run, sorted(programs)):
        name = exe.rsplit("/", 1)[-1]
        cases += count
        if result.returncode != 0:
            failed += 1
            print("FAILED %s (status %d, %.1f s)\n%s%s" % (name, result.returncode, seconds,
                                                           result.stdout, result.stderr))
        else:
            print("passed %-34s %4d cases %6.1f s" % (name, count, seconds))
print("%s: %d of %d programs passed (%d cases)" % (label, len(programs) - failed, len(programs),
                                                   cases))
# wine's own processes end with the server; waiting for it here keeps them off a display that
# is about to go away.
subprocess.run(["wineserver", "-w"])
sys.exit(1 if failed else 0)
