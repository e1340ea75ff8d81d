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
    for command in ("list", "info SERIAL", "name SERIAL", "edid SERIAL", "config SERIAL"):
        check(command in out, "kvtctl --help does not mention %r" % command)
    check(ok("help", "edid") == ok("edid", "--help"), "kvtctl help edid differs from kvtctl edid --help")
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
        (["edid", "X"], "missing an action"),
        (["edid", "X", "export", "6", "f"], "SLOT must be a whole number from 0 to 5"),
        (["edid", "X", "list", "--slot", "2"], "--slot and --name belong to 'edid SERIAL import'"),
        (["edid", "X", "import", "/nonexistent/edid.bin"], "cannot read '/nonexistent/edid.bin'"),
        (["config", "X", "set"], "takes 1 to 27 byte values"),
        (["config", "X", "set", "256"], "a byte value must be a whole number from 0 to 255"),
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

    edid_checks()
    config_checks()
    refusal_checks()


def snapshot():
    """Everything a refused command must leave as it was."""
    return {
        "edid": doc("edid", CAPTURE, "list"),
        "config": doc("config", CAPTURE),
        "names": [p["name"] for p in doc("list")["products"]],
    }


def edid_checks():
    listing = doc("edid", CAPTURE, "list")
    check(listing.get("default_slot") == 0 and
          [(s["slot"], s["name"], s["default"]) for s in listing.get("slots", [])] ==
          [(0, "Factory 4K", True)] + [(i, None, False) for i in range(1, 6)],
          "kvtctl --json edid list at the start: %r" % listing)
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "kvt-emulate",
                          "sample-edid")
    files = {}
    for blocks in (1, 2, 4):
        files[blocks] = os.path.join(args.work, "sample-%d.bin" % blocks)
        subprocess.run([sys.executable, sample, files[blocks], "--blocks", str(blocks)], check=True)
    # Imports go to the first unnamed slot from 1 on, or to the slot asked for; exports give the
    # file back byte for byte, at its own length.
    imported = doc("edid", CAPTURE, "import", files[2], "--name", "Studio 4K")
    check(imported == {"serial_number": CAPTURE, "slot": 1, "name": "Studio 4K", "size": 256},
          "kvtctl --json edid import: %r" % imported)
    check(doc("edid", CAPTURE, "import", files[1], "--name=" + "n" * 31)["slot"] == 2, "second import")
    check(doc("edid", CAPTURE, "import", files[4], "--slot", "5")["slot"] == 5, "import --slot 5")
    for slot, blocks in ((1, 2), (2, 1), (5, 4)):
        out_file = os.path.join(args.work, "export-%d.bin" % slot)
        written = doc("edid", CAPTURE, "export", str(slot), out_file)
        with open(out_file, "rb") as f, open(files[blocks], "rb") as g:
            check(f.read() == g.read(), "edid export %d differs from the file imported" % slot)
        check(written["size"] == 128 * blocks, "kvtctl --json edid export: %r" % written)
    listing = doc("edid", CAPTURE, "default", "2")
    check(listing["default_slot"] == 2 and
          [s["name"] for s in listing["slots"]] == ["Factory 4K", "Studio 4K", "n" * 31, None, None, None] and
          [s["default"] for s in listing["slots"]] == [False, False, True, False, False, False],
          "kvtctl --json edid default 2: %r" % listing)
    # The table's columns are as wide as their widest cell.
    rows = [("0", "Factory 4K", "no"), ("1", "Studio 4K", "no"), ("2", "n" * 31, "yes"), ("3", "-", "no"),
            ("4", "-", "no"), ("5", "-", "no")]
    check(ok("edid", CAPTURE, "list") ==
          "serial number: TP7704-000001\ndefault slot:  2\nslots:\n  SLOT  %-31s  DEFAULT\n" % "NAME" +
          "".join("  %-4s  %-31s  %s\n" % row for row in rows), "kvtctl edid list text: %r" % ok("edid", CAPTURE, "list"))
    # The receiver's EDID: set from a file, read back at its own length.
    doc("edid", CAPTURE, "rx-set", files[4])
    rx_file = os.path.join(args.work, "rx.bin")
    check(doc("edid", CAPTURE, "rx-get", rx_file)["size"] == 512, "kvtctl edid rx-get size")
    with open(rx_file, "rb") as f, open(files[4], "rb") as g:
        check(f.read() == g.read(), "the receiver EDID read back differs from the file set")


def config_checks():
    config = doc("config", CAPTURE)
    check(config == {"serial_number": CAPTURE, "version": "0x0100", "data": [0] * 27},
          "kvtctl --json config at the start: %r" % config)
    config = doc("config", CAPTURE, "set", "5", "0x02", "255")
    check(config["data"] == [5, 2, 255] + [0] * 24, "kvtctl --json config set: %r" % config)
    check(doc("config", CAPTURE, "get") == config, "kvtctl config get after set")


def refusal_checks():
    """Usage errors and bad files: exit status 2, one message line, and nothing changed."""
    short = os.path.join(args.work, "short.bin")
    with open(short, "wb") as f:
        f.write(bytes(200))
    big = os.path.join(args.work, "big.bin")
    with open(big, "wb") as f:
        f.write(bytes(640))
    empty = os.path.join(args.work, "empty.bin")
    open(empty, "wb").close()
    good = os.path.join(args.work, "sample-1.bin")
    before = snapshot()
    for words, fragment in [
        (["edid", CAPTURE, "import", short], "has 200 bytes; an EDID file has 128, 256, 384 or 512 bytes"),
        (["edid", CAPTURE, "import", big], "is larger than 512 bytes"),
        (["edid", CAPTURE, "import", empty], "has 0 bytes"),
        (["edid", CAPTURE, "rx-set", short], "has 200 bytes"),
        (["edid", CAPTURE, "import", good, "--slot", "6"], "--slot must be a whole number from 0 to 5"),
        (["edid", CAPTURE, "import", good, "--name", "n" * 32], "at most 31 bytes"),
        (["edid", CAPTURE, "default", "6"], "SLOT must be a whole number from 0 to 5"),
        (["config", CAPTURE, "set"] + ["1"] * 28, "takes 1 to 27 byte values, not 28"),
        (["name", CAPTURE, ""], "1 to 24 bytes"),
        (["edid", SWITCHER, "list"], "'edid' works on the TP7704-4K only"),
    ]:
        refused(words, 2, fragment)
    check(snapshot() == before, "a refused command changed the device")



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
