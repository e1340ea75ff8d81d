#!/usr/bin/env python3
"""kvtctl end to end. --offline: what needs no device (help, usage errors, an empty list), run on
every lane. Otherwise the whole tour against the products kvt-emulate attaches (run it as
kvt-emulate -- check_kvtctl.py ...): text and JSON outputs, device changes read back, and usage
errors and bad files refused with exit status 2 without changing anything on the device."""
import argparse
import json
import os
import subprocess
import sys

CAPTURE = "TP7704-000001"
SWITCHER = "KX3510-000002"

failures = []
args = None


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


def kvtctl(*words, stdin=""):
    cmd = ([args.wine_run] if args.wine_run else []) + [args.kvtctl] + list(words)
    result = subprocess.run(cmd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=60)
    return result.returncode, result.stdout.replace("\r\n", "\n"), result.stderr.replace("\r\n", "\n")


def ok(*words, stdin=""):
    """Runs a command that must succeed; returns its standard output."""
    rc, out, err = kvtctl(*words, stdin=stdin)
    check(rc == 0, "kvtctl %s: exit status %d, stderr %r" % (" ".join(words), rc, err))
    return out


def doc(*words):
    """Runs a read command with --json; returns the one JSON document it printed."""
    out = ok("--json", *words)
    try:
        return json.loads(out)
    except ValueError as error:
        check(False, "kvtctl --json %s printed no single JSON document (%s): %r" % (" ".join(words), error, out))
        return {}


def refused(words, status, fragment, stdin=""):
    rc, out, err = kvtctl(*words, stdin=stdin)
    lines = err.strip().splitlines()
    check(rc == status, "kvtctl %s: exit status %d, wanted %d (stderr %r)" % (" ".join(words), rc, status, err))
    check(len(lines) == 1 and lines[0].startswith("kvtctl: ") and fragment in lines[0],
          "kvtctl %s: wanted one message line with %r, got %r" % (" ".join(words), fragment, err))
    check(out == "", "kvtctl %s printed %r on standard output" % (" ".join(words), out))


def offline_checks():
    out = ok("--help")
    for command in ("list", "info SERIAL", "name SERIAL"):
        check(command in out, "kvtctl --help does not mention %r" % command)
    check(ok("help", "name") == ok("name", "--help"), "kvtctl help name differs from kvtctl name --help")
    rc, out, err = kvtctl()
    check(rc == 2 and out == "" and "usage: kvtctl" in err, "kvtctl without a command: %d %r" % (rc, err))
    check(doc("version")["library_version"].startswith("1."), "kvtctl --json version")

    for words, fragment in [
        (["frobnicate"], "unknown command 'frobnicate'"),
        (["list", "--colour"], "unknown option '--colour'"),
        (["list", "extra"], "unexpected argument 'extra'"),
        (["info"], "missing SERIAL"),
        (["list", "--slot", "1"], "'list' takes no option '--slot'"),
        (["info", "X", "--yes"], "'info' takes no option '--yes'"),
        (["name", "X", "a" * 25], "1 to 24 bytes"),
    ]:
        refused(words, 2, fragment)

    # With nothing attached the list is empty and a serial number is not found.
    if args.offline:
        check(doc("list") == {"products": []}, "kvtctl --json list with nothing attached")
        check(ok("list") == "products: none\n", "kvtctl list with nothing attached")
        refused(["info", "NOPE"], 1, "KVT_ERR_NOT_FOUND")


def device_checks():
    # The product list, as text and as JSON, with the names the emulated products start with.
    products = doc("list")["products"]
    check([(p["model"], p["serial_number"], p["name"]) for p in products] ==
          [("TP7704-4K", CAPTURE, "Studio capture"), ("KX3510-12G", SWITCHER, "Desk switcher")],
          "kvtctl --json list: %r" % products)
    check(all(p["product"] for p in products), "kvtctl --json list: a product string is empty")
    check(ok("list") ==
          "products:\n"
          "  MODEL       SERIAL NUMBER  PRODUCT                     NAME\n"
          "  TP7704-4K   TP7704-000001  %-26s  Studio capture\n"
          "  KX3510-12G  KX3510-000002  %-26s  Desk switcher\n" % (products[0]["product"], products[1]["product"]),
          "kvtctl list text: %r" % ok("list"))

    info = doc("info", CAPTURE)
    check(info.get("model") == "TP7704-4K" and info.get("name") == "Studio capture" and
          info.get("product") == products[0]["product"] and info.get("controllable") is True,
          "kvtctl --json info: %r" % info)
    versions = info.get("firmware_versions", [])
    check(len(versions) == 5 and all(v.startswith("V") for v in versions), "firmware versions: %r" % versions)
    text = ok("info", CAPTURE)
    check("firmware versions: " + ", ".join(versions) + "\n" in text and "controllable:      yes\n" in text,
          "kvtctl info text: %r" % text)
    refused(["info", "NOPE"], 1, "no attached product has the serial number 'NOPE': KVT_ERR_NOT_FOUND")

    # A name change is read back, kept by the device and seen by the next command; a name that
    # is too long is refused before the device is asked.
    check(doc("name", SWITCHER, "Stage left") == {"serial_number": SWITCHER, "name": "Stage left"},
          "kvtctl name SERIAL NEW")
    refused(["name", SWITCHER, "x" * 25], 2, "1 to 24 bytes")
    check(doc("name", SWITCHER)["name"] == "Stage left", "name after a refused change")
    check(doc("name", SWITCHER, "n" * 24)["name"] == "n" * 24, "a 24-byte name")
    check([p["name"] for p in doc("list")["products"]] == ["Studio capture", "n" * 24], "names in the list")


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--kvtctl", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine-run", default="")
    parser.add_argument("--offline", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    offline_checks()
    if not args.offline:
        device_checks()
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("kvtctl checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
