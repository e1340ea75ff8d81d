"""The checks of the kvtctl test scripts: each failed check is printed at once and counted, and the
script's exit status says whether any failed."""
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


def verdict(what):
    """The exit status for the script: 1 when a check failed."""
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print(what + " passed")
    return 0
