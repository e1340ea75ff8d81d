#!/usr/bin/env python3
"""Runs examples/chip_status against the emulated capture device (under kvt-emulate) and checks
what it prints: the input timing and the six EDID slots with the default one marked."""
import re
import subprocess
import sys


def main(program):
    result = subprocess.run([program], capture_output=True, text=True, timeout=30)
    out = result.stdout
    problems = []
    if result.returncode != 0:
        problems.append("exit status %d, standard error: %s" % (result.returncode, result.stderr))
    if "capture device TP7704-000001" not in out:
        problems.append("no line naming the capture device")
    if not re.search(r"^input: \d+x\d+[pi]\S+ ", out, re.M):
        problems.append("no input timing summary")
    slots = re.findall(r"^  (\d) (.+?)(  \[default\])?$", out, re.M)
    if [int(slot) for slot, _, _ in slots] != list(range(6)):
        problems.append("not the six EDID slots 0 to 5: %r" % slots)
    elif sum(1 for _, _, default in slots if default) != 1:
        problems.append("not exactly one default slot: %r" % slots)
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    if problems:
        print(out, file=sys.stderr)
        return 1
    print("chip_status example: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
