#!/usr/bin/env python3
"""kvt-emulate as a host's CI uses it: products from a description file and from shorthands,
their faults and the chip's as kvtctl meets them, no products at all, the refusal of a bad
description, and names and codec states kept from one run to the next."""
import argparse
import json
import os
import subprocess
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def emulate(options, *command, env=None):
    result = subprocess.run([args.kvt_emulate] + options + ["--", args.kvtctl] + list(command),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120,
                            env=dict(os.environ, **(env or {})))
    return result.returncode, result.stdout, result.stderr


def doc(options, *command, env=None):
    rc, out, err = emulate(options, "--json", *command, env=env)
    check(rc == 0, "%s kvtctl --json %s: %d %r" % (" ".join(options), " ".join(command), rc, err))
    return json.loads(out or "{}")


def write(name, document):
    path = os.path.join(args.work, name)
    with open(path, "w") as f:
        json.dump(document, f)
    return path


def description_checks():
    products = write("faulty.json", {"products": [
        {"model": "TP7704-4K", "serial": "OK"},
        {"model": "TP7704-4K", "serial": "MAGIC", "faults": {"wrong_magic": True}},
        {"model": "TP7704-4K", "serial": "SHORT", "faults": {"answer_length": 20}},
        {"model": "TP7704-4K", "serial": "BUSY", "faults": {"claim_busy": True}},
        {"model": "KD2594-4K", "serial": "DEC", "name": "Decoder"},
    ]})
    listed = doc(["--products", products], "list")["products"]
    check([(p["model"], p["serial_number"]) for p in listed] ==
          [("TP7704-4K", "OK"), ("TP7704-4K", "MAGIC"), ("TP7704-4K", "SHORT"), ("TP7704-4K", "BUSY"),
           ("KD2594-4K", "DEC")], "the products of a description: %r" % listed)
    for serial, fragment in (("MAGIC", "KVT_ERR_INVALID_PARAM"), ("SHORT", "KVT_ERR_BAD_RESPONSE"),
                             ("BUSY", "KVT_ERR_USB_CLAIM")):
        rc, out, err = emulate(["--products", products], "info", serial)
        check(rc == 1 and fragment in err, "kvtctl info %s: %d %r" % (serial, rc, err))

    # A product that goes away after two exchanges: kvtctl info (two exchanges) is answered, the
    # next command is not, and the program after that no longer finds the product.
    result = subprocess.run(
        [args.kvt_emulate, "--product", "TP7704-4K:GONE", "--fault", "GONE:unplug-after=2", "--", "sh", "-c",
         '"$0" info GONE >/dev/null || exit 11; "$0" info GONE 2>/dev/null && exit 12; sleep 0.3; "$0" --json list',
         args.kvtctl],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    check(result.returncode == 0 and json.loads(result.stdout or "{}") == {"products": []},
          "a product unplugged after two exchanges: %d %r %r" % (result.returncode, result.stdout, result.stderr))

    check(doc(["--none"], "list") == {"products": []}, "--none attaches nothing")
    check(doc(["--products", write("empty.json", {"products": []})], "list") == {"products": []},
          "an empty product list attaches nothing")

    bad = write("bad.json", {"products": [{"model": "TP7704-4K", "serial": "A", "codec": {"mic_gain": 9}}]})
    for options, message in (
            (["--products", bad], "kvt-emulate: %s: product 1 (A): 'codec.mic_gain': must be a number from 0 to 7" % bad),
            (["--products", os.path.join(args.work, "missing.json")],
             "kvt-emulate: %s: cannot be read" % os.path.join(args.work, "missing.json")),
            (["--none", "--product", "RIM05:R"], "kvt-emulate: --none attaches no products; leave out --products and --product"),
            (["--product", "RIM05:R", "--only", "X"], "kvt-emulate: --only takes the serial number of an emulated product"),
            (["--chip-fail"], "kvt-emulate: --chip-fail needs a value"),
    ):
        rc, out, err = emulate(options, "list")
        check(rc == 2 and out == "" and err.splitlines()[:1] == [message],
              "kvt-emulate %s: %d %r" % (" ".join(options), rc, err[:300]))


def chip_checks():
    capture = ["--product", "TP7704-4K:CHIP"]
    check(doc(capture, "chip", "CHIP").get("serial_number") == "CHIP", "the chip of a described capture device")
    for options in (["--chip-fail", "openPort=5"], ["--fault", "CHIP:chip-not-found"]):
        rc, out, err = emulate(capture + options, "chip", "CHIP")
        check(rc == 1 and "KVT_ERR_CHIP_SDK" in err, "kvtctl chip with %s: %d %r" % (" ".join(options), rc, err))
    rc, out, err = emulate(capture + ["--chip-fail", "AT_EDID_Get_EDID_mode"], "chip", "CHIP")
    check(rc == 1, "kvtctl chip with the EDID mode failing: %d %r" % (rc, err))
    # Two entry points of one run: the chip opens, the EDID mode and the slot names fail.
    two = capture + ["--chip-fail", "AT_EDID_Get_EDID_mode", "--chip-fail", "AT_EDID_Flash_Get_table=1@0"]
    rc, out, err = emulate(two, "chip", "CHIP")
    check(rc == 1, "kvtctl chip with two entry points failing: %d %r" % (rc, err))
    rc, out, err = emulate(two, "edid", "CHIP", "list")
    check(rc == 1 and "KVT_ERR" in err, "kvtctl edid list with two entry points failing: %d %r" % (rc, err))


def kept_state_checks():
    state = {"KVT_EMU_CHIP_STATE": os.path.join(args.work, "chip-state")}
    capture = ["--product", "TP7704-4K:KEEP:First"]
    rc, out, err = emulate(capture, "name", "KEEP", "Kept name", env=state)
    check(rc == 0, "kvtctl name: %d %r" % (rc, err))
    rc, out, err = emulate(capture, "codec", "KEEP", "set", "headphone=-6", "mic-mute=on", env=state)
    check(rc == 0, "kvtctl codec set: %d %r" % (rc, err))
    check(os.path.exists(state["KVT_EMU_CHIP_STATE"] + ".products"), "no product state beside the chip's")
    check(doc(capture, "info", "KEEP", env=state).get("name") == "Kept name", "the name kept from the last run")
    codec = doc(capture, "codec", "KEEP", env=state)
    check(codec.get("headphone", {}).get("volume_db") == -6.0 and codec.get("microphone", {}).get("muted") is True,
          "the codec state kept from the last run: %r" % codec)
    check(doc(capture, "info", "KEEP").get("name") == "First", "without a state file every run starts afresh")


parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--kvt-emulate", required=True)
parser.add_argument("--kvtctl", required=True)
args = parser.parse_args()
with tempfile.TemporaryDirectory() as work:
    args.work = work
    description_checks()
    chip_checks()
    kept_state_checks()
print("%d failed" % len(failures) if failures else "all checks passed")
sys.exit(1 if failures else 0)
