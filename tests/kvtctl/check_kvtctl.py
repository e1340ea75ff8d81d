#!/usr/bin/env python3
"""kvtctl end to end. --offline: what needs no device (help, usage errors, an empty list), run on
every lane. Otherwise the whole tour against the products kvt-emulate attaches (run it as
kvt-emulate -- check_kvtctl.py ...): text and JSON outputs, device changes read back, and usage
errors and bad files refused with exit status 2 without changing anything on the device."""
import argparse
import json
import os
import pty
import select
import subprocess
import sys
import unicodedata

from checks import check, verdict

CAPTURE = "TP7704-000001"
SWITCHER = "KX3510-000002"

args = None


def kvtctl(*words, stdin="", env=None, cwd=None):
    cmd = ([args.wine_run] if args.wine_run else []) + [args.kvtctl] + list(words)
    result = subprocess.run(cmd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, encoding="utf-8",
                            errors="replace", timeout=60, env=env, cwd=cwd)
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
    for command in ("list", "info", "name", "codec", "chip", "edid", "config", "restore"):
        check("\n  %s " % command in out, "kvtctl --help does not list %r" % command)
        check(ok(command, "--help").startswith("usage: kvtctl %s" % command), "kvtctl %s --help" % command)
    check("settings:" in ok("codec", "--help"), "kvtctl codec --help lists no settings")
    check(ok("help", "edid") == ok("edid", "--help"), "kvtctl help edid differs from kvtctl edid --help")
    rc, out, err = kvtctl()
    check(rc == 2 and out == "" and "usage: kvtctl" in err, "kvtctl without a command: %d %r" % (rc, err))
    check(doc("version")["library_version"].startswith("1."), "kvtctl --json version")

    for words, fragment in [
        (["frobnicate"], "unknown command 'frobnicate'"),
        (["list", "--colour"], "unknown option '--colour' (see 'kvtctl list --help')"),
        (["--colour", "list"], "unknown option '--colour' (see 'kvtctl --help')"),
        (["list", "extra"], "unexpected argument 'extra'"),
        (["list", "--slot", "1"], "'list' takes no option '--slot'"),
        (["info", "X", "--yes"], "'info' takes no option '--yes'"),
        (["name", "X", "a" * 25], "1 to 24 bytes"),
        # What a message quotes is shown with control characters escaped, as device text is.
        (["name", "X", "\x1b[2J" + "a" * 22], "'\\x1B[2J%s' has 26" % ("a" * 22)),
        (["codec", "X", "set"], "needs at least one SETTING=VALUE"),
        (["codec", "X", "set", "headphone"], "SETTING=VALUE"),
        (["codec", "X", "set", "bass=3"], "unknown codec setting 'bass'"),
        (["codec", "X", "set", "headphone=+13"], "headphone volume must be a level"),
        (["codec", "X", "set", "mixer-5=on"], "mixer input"),
        (["codec", "X", "set", "mic-gain=+60dB"], "microphone gain must be one of Bypass"),
        (["codec", "X", "set", "line-mute=maybe"], "line-mute must be on or off"),
        (["codec", "X", "louder"], "unknown codec action 'louder'"),
        (["chip", "X", "set", "hdmi-gain=31"], "hdmi-gain must be a whole number from -72 to 30"),
        (["chip", "X", "set", "i2s-mixer=hdmi"], "comma-separated list of ADC"),
        (["chip", "X", "set", "color-range=vivid"], "color-range must be one of AUTO"),
        (["edid", "X"], "missing an action"),
        (["edid", "X", "export", "6", "f"], "SLOT must be a whole number from 0 to 5"),
        (["edid", "X", "list", "--slot", "2"], "--slot and --name belong to 'edid SERIAL import'"),
        (["edid", "X", "import", "/nonexistent/edid.bin"], "cannot read '/nonexistent/edid.bin'"),
        (["config", "X", "set"], "takes 1 to 27 byte values"),
        (["config", "X", "set", "256"], "a byte value must be a whole number from 0 to 255"),
    ]:
        refused(words, 2, fragment)

    unicode_checks()

    # With nothing attached the list is empty and a serial number is not found.
    if args.offline:
        check(doc("list") == {"products": []}, "kvtctl --json list with nothing attached")
        check(ok("list") == "products: none\n", "kvtctl list with nothing attached")
        refused(["info", "NOPE"], 1, "KVT_ERR_NOT_FOUND")
        refused(["info"], 2, "no product is attached")
        refused(["codec", "set", "line-mute=on"], 2, "no TP7704-4K is attached")


def unicode_checks():
    """Words and file names outside ASCII reach the tool whole, as UTF-8 (kvtctl.exe reads the wide
    command line and opens files by their wide names): a name's limit counts its UTF-8 bytes, and a
    file named in Japanese is read (and refused for its size, before any device is looked for)."""
    for name, status, fragment in (("\u65e5" * 8, 1, "KVT_ERR_NOT_FOUND"), ("\u65e5" * 9, 2, "has 27"),
                                   ("\u00e9" * 13, 2, "'%s' has 26" % ("\u00e9" * 13))):
        refused(["name", "X", name], status, fragment)
    file_name = "\u65e5\u672c.bin"
    with open(os.path.join(args.work, file_name), "wb") as f:
        f.write(bytes(200))
    rc, out, err = kvtctl("edid", "X", "import", file_name, cwd=args.work)
    check(rc == 2 and "'%s'" % file_name in err and "200 bytes" in err and "cannot read" not in err,
          "kvtctl edid X import %s: %d %r" % (file_name, rc, err))


def emulate_checks():
    """kvt-emulate's own refusals: a wrong command line, and a chip state file that could not be kept."""
    for words, env, fragment in [
        ([], {}, "kvt-emulate: missing PROGRAM"),
        (["--"], {}, "kvt-emulate: missing PROGRAM"),
        (["--list"], {}, "kvt-emulate: unknown option '--list'"),
        (["--only", "NOPE", "--", "true"], {}, "kvt-emulate: --only takes the serial number of an emulated product"),
        (["--only"], {}, "kvt-emulate: --only takes the serial number of an emulated product"),
        (["--", "true"], {"KVT_EMU_CHIP_STATE": "/nonexistent/state"},
         "kvt-emulate: KVT_EMU_CHIP_STATE names '/nonexistent/state', whose folder does not exist"),
    ]:
        result = subprocess.run([args.kvt_emulate] + words, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, timeout=60, env=dict(os.environ, **env))
        check(result.returncode == 2 and result.stdout == "" and result.stderr.splitlines()[:1] == [fragment],
              "kvt-emulate %s: %d %r" % (" ".join(words), result.returncode, result.stderr[:200]))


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
    # Whatever bytes a device keeps, the JSON stays one valid document and carries them.
    odd = 'say "hi"\\\tnow\u00e9'
    check(doc("name", SWITCHER, odd)["name"] == odd and doc("list")["products"][1]["name"] == odd,
          "a name with quotes, a backslash, a tab and a non-ASCII letter")

    picking_checks()
    output_checks()
    codec_checks()
    chip_checks()
    progress_checks()
    edid_checks()
    config_checks()
    refusal_checks()
    partial_chip_checks()
    restore_checks()


def picking_checks():
    """SERIAL left out: the only capture device beside the switcher serves the capture commands,
    and says so; a command for any model finds two products and lists them."""
    for words in (["codec"], ["chip"], ["config"], ["edid", "list"], ["config", "get"]):
        rc, out, err = kvtctl("--json", *words)
        check(rc == 0 and json.loads(out or "{}") == doc(*(words[:1] + [CAPTURE] + words[1:])) and
              err == "kvtctl: using TP7704-000001, the only TP7704-4K attached\n",
              "kvtctl --json %s without SERIAL: %d %r" % (" ".join(words), rc, err))
    for words in (["info"], ["name"]):
        refused(words, 2, "2 products are attached: TP7704-000001 (TP7704-4K), KX3510-000002 (KX3510-12G); "
                          "give the SERIAL of one")
    # With the capture device alone attached, info needs no SERIAL either.
    result = subprocess.run([args.kvt_emulate, "--only", CAPTURE, "--", args.kvtctl, "--json", "info"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    check(result.returncode == 0 and json.loads(result.stdout or "{}").get("serial_number") == CAPTURE and
          result.stderr == "kvtctl: using TP7704-000001 (TP7704-4K), the only product attached\n",
          "kvt-emulate --only %s -- kvtctl --json info: %d %r" % (CAPTURE, result.returncode, result.stderr))


def display_columns(text):
    """Columns a terminal gives the text: wide and fullwidth characters take two."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)


def output_checks():
    # A result that cannot be written is a failure, said on standard error.
    with open("/dev/full", "w") as full:
        for words in (["list"], ["--json", "info", CAPTURE], ["--help"], ["--version"]):
            result = subprocess.run([args.kvtctl] + words, stdout=full, stderr=subprocess.PIPE, text=True,
                                    timeout=60)
            check(result.returncode == 1 and
                  result.stderr == "kvtctl: cannot write the output: No space left on device\n",
                  "kvtctl %s > /dev/full: %d %r" % (" ".join(words), result.returncode, result.stderr))
    versions = ok("--version").splitlines()
    check(len(versions) == 2 and versions[0].startswith("kvtctl 1.") and versions[1].startswith("kvt_comm 1."),
          "kvtctl --version: %r" % versions)
    check(doc("version") == {"kvtctl_version": versions[0].split()[1], "library_version": versions[1].split()[1]},
          "kvtctl --json version: %r" % doc("version"))
    # Text from a device cannot drive the terminal: control characters are shown escaped, while
    # the JSON document carries the bytes themselves.
    for name, shown in (("e\x1b[31mvil", "e\\x1B[31mvil"), ("bell\x07\x7f", "bell\\x07\\x7F"),
                        ("c1\u009b2J", "c1\\u009B2J")):
        ok("name", SWITCHER, name)
        check(doc("list")["products"][1]["name"] == name and ok("list").splitlines()[-1].endswith("  " + shown),
              "kvtctl list with the name %r: %r" % (name, ok("list")))
        check(ok("name", SWITCHER).endswith("name:          %s\n" % shown), "kvtctl name with %r" % name)
    ok("name", SWITCHER, "Desk switcher")


def on_terminal(*words):
    """Runs kvtctl with standard error on a terminal; returns its exit status and what the
    terminal received."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([args.kvtctl] + list(words), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=slave)
    os.close(slave)
    received = b""
    while True:
        ready, _, _ = select.select([master], [], [], 30)
        try:
            chunk = os.read(master, 4096) if ready else b""
        except OSError:  # the terminal is gone once the program has ended
            chunk = b""
        if not chunk:
            break
        received += chunk
    os.close(master)
    return proc.wait(timeout=60), received.decode("utf-8", "replace")


def progress_checks():
    """Opening the chip takes half a second or more: a person at a terminal is told, and the line
    is taken back once the chip is open; --json adds nothing."""
    line = "kvtctl: opening the capture chip of TP7704-000001\u2026"
    for words, shown in ((["chip", CAPTURE], line + "\r" + " " * display_columns(line) + "\r"),
                         (["--json", "chip", CAPTURE], "")):
        rc, received = on_terminal(*words)
        check(rc == 0 and received == shown, "kvtctl %s on a terminal: %d %r" % (" ".join(words), rc, received))


def snapshot():
    """Everything a refused command must leave as it was."""
    return {
        "codec": doc("codec", CAPTURE),
        "chip": doc("chip", CAPTURE),
        "edid": doc("edid", CAPTURE, "list"),
        "config": doc("config", CAPTURE),
        "names": [p["name"] for p in doc("list")["products"]],
    }


def codec_checks():
    state = doc("codec", CAPTURE)
    check(state == {"serial_number": CAPTURE,
                    "headphone": {"volume": "0.0dB", "volume_db": 0.0, "level": 0, "muted": False},
                    "line": {"volume": "0.0dB", "volume_db": 0.0, "level": 0, "muted": False},
                    "microphone": {"gain": "+35dB", "gain_index": 4, "muted": False},
                    "mixer_inputs_on": [True] * 5},
          "kvtctl --json codec at the start: %r" % state)
    check(ok("codec", CAPTURE) ==
          "serial number:   TP7704-000001\n"
          "headphone:\n  volume:    0.0dB\n  volume db: 0.0\n  level:     0\n  muted:     no\n"
          "line:\n  volume:    0.0dB\n  volume db: 0.0\n  level:     0\n  muted:     no\n"
          "microphone:\n  gain:       +35dB\n  gain index: 4\n  muted:      no\n"
          "mixer inputs on: yes, yes, yes, yes, yes\n",
          "kvtctl codec text: %r" % ok("codec", CAPTURE))
    # Settings apply in order and the new state is printed; -6.7 dB is the nearest step, -6.0.
    state = doc("codec", CAPTURE, "set", "headphone=-6.7dB", "line=+12", "mic-gain=bypass", "line-mute=on",
                "mixer-2=off", "mixer-4=off", "mixer-4=on")
    check(state["headphone"] == {"volume": "-6.0dB", "volume_db": -6.0, "level": -4, "muted": False} and
          state["line"] == {"volume": "12.0dB", "volume_db": 12.0, "level": 8, "muted": True} and
          state["microphone"] == {"gain": "Bypass", "gain_index": 0, "muted": False} and
          state["mixer_inputs_on"] == [True, True, False, True, True],
          "kvtctl --json codec set: %r" % state)
    check(doc("codec", CAPTURE) == state, "the codec state did not persist to the next command")
    state = doc("codec", CAPTURE, "set", "mic-gain=7", "mic-mute=on", "headphone=-370.5")
    check(state["microphone"] == {"gain": "+50dB", "gain_index": 7, "muted": True} and
          state["headphone"]["level"] == -247, "kvtctl codec set mic-gain=7: %r" % state)
    check(doc("codec", CAPTURE, "reset")["headphone"]["level"] == 0, "kvtctl codec reset")
    refused(["codec", SWITCHER], 2, "'codec' works on the TP7704-4K only; KX3510-000002 is a KX3510-12G")


def chip_checks():
    chip = doc("chip", CAPTURE)
    check(chip.get("customer_version") == "EMU-7704 v1.0.0" and chip.get("usb_product") == "EMU 4K Capture" and
          chip.get("uvc_name") == "EMU 4K Video" and chip.get("uac_name") == "EMU 4K Audio" and
          chip.get("uac_out2_name") == "EMU 4K Audio Out" and chip.get("uac_in_name") == "EMU 4K Audio In",
          "kvtctl --json chip names: %r" % chip)
    timing = chip.get("input_timing") or {}
    check(set(timing) == {"summary", "resolution", "scan", "refresh_hz", "color_format", "bit_depth", "color_range",
                          "hdr", "port", "hdcp", "vrr"} and
          timing["summary"] == "%s%s%s %s %s %s" % (timing["resolution"], timing["scan"][0], timing["refresh_hz"],
                                                     timing["color_format"], timing["bit_depth"],
                                                     timing["color_range"]),
          "kvtctl --json chip timing: %r" % timing)
    check(chip.get("edid_mode") == {"name": "Bypass", "chip_mode": 1, "chip_name": "Follow TX"} and
          chip.get("i2s_out_mixer") == {"mask": 1, "sources": "ADC"} and
          chip.get("uac_out2_mixer") == {"mask": 3, "sources": "ADC, I2S IN"} and
          chip.get("hdmi_gain") == 0 and chip.get("uac_gain") == 0 and
          chip.get("color_range") == {"name": "LIMIT", "set_as": "AUTO", "value": 0},
          "kvtctl --json chip settings: %r" % chip)
    chip = doc("chip", CAPTURE, "set", "edid-mode=auto", "hdmi-gain=-72", "uac-gain=30", "i2s-mixer=adc,spdif,uac",
               "uac-out2-mixer=none", "color-range=shrink")
    check(chip.get("edid_mode") == {"name": "Auto", "chip_mode": 4, "chip_name": "Mixed"} and
          chip.get("hdmi_gain") == -72 and chip.get("uac_gain") == 30 and
          chip.get("i2s_out_mixer") == {"mask": 13, "sources": "ADC, SPDIF, UAC"} and
          chip.get("uac_out2_mixer") == {"mask": 0, "sources": "none"} and
          chip.get("color_range") == {"name": "Unknown", "set_as": "SHRINK", "value": 4},
          "kvtctl --json chip set: %r" % chip)
    # A range read back has another name than the same value set; both are shown.
    text = ok("chip", CAPTURE, "set", "edid-mode=pre-saved", "color-range=full")
    check("edid mode:\n  name:      Pre-saved\n  chip mode: 0\n  chip name: Default\n" in text and
          "color range:\n  name:   EXPAND\n  set as: FULL\n  value:  2\n" in text and
          "uac out2 mixer:\n  mask:    0\n  sources: none\n" in text,
          "kvtctl chip set text: %r" % text)
    # The chip SDK's trace lines stay off standard output, and --verbose shows them on stderr.
    rc, out, err = kvtctl("--json", "--verbose", "chip", CAPTURE)
    check(rc == 0 and json.loads(out)["serial_number"] == CAPTURE and "[RTICE]" in err and "[RTICE]" not in out,
          "kvtctl --verbose chip: %d %r" % (rc, err[:200]))
    refused(["chip", SWITCHER], 2, "'chip' works on the TP7704-4K only")


def restore_checks():
    doc("codec", CAPTURE, "set", "headphone=-9")
    rc, out, err = kvtctl("--json", "restore", CAPTURE, stdin="Y\n")
    check(rc == 0 and err.endswith("[y/N] \n") and json.loads(out or "{}").get("restored") is True,
          "kvtctl restore answered Y: %d %r %r" % (rc, out, err))
    check(doc("codec", CAPTURE)["headphone"]["level"] == 0, "restore did not reset the codec")
    check(doc("config", CAPTURE)["data"] == [0] * 27, "restore did not write the factory configuration")
    check(doc("chip", CAPTURE)["edid_mode"]["chip_mode"] == 1, "restore did not restore the chip's defaults")
    check(doc("restore", CAPTURE, "--yes") == {"serial_number": CAPTURE, "restored": True}, "kvtctl restore --yes")
def partial_chip_checks():
    """A chip SDK without some entry points: what can be read is shown, the rest is null, and the
    exit status and message name the first failure; a restore that cannot start changes nothing."""
    env = dict(os.environ, LD_LIBRARY_PATH=args.partial_chip_sdk + ":" + os.environ.get("LD_LIBRARY_PATH", ""))
    before = snapshot()
    rc, out, err = kvtctl("--json", "chip", CAPTURE, env=env)
    chip = json.loads(out or "{}")
    check(rc == 1 and chip.get("usb_product", "") is None and
          chip == dict(before["chip"], usb_product=None) and
          err == "kvtctl: cannot read the usb product of TP7704-000001: KVT_ERR_CHIP_SDK "
                 "(run with --verbose to see the chip SDK's trace)\n",
          "kvtctl chip with a partial chip SDK: %d %r %r" % (rc, chip, err))
    rc, out, err = kvtctl("restore", CAPTURE, "--yes", env=env)
    check(rc == 1 and out == "" and err == "kvtctl: cannot restore TP7704-000001: KVT_ERR_CHIP_SDK "
                                           "(run with --verbose to see the chip SDK's trace)\n",
          "kvtctl restore with a partial chip SDK: %d %r" % (rc, err))
    check(snapshot() == before, "a failed restore changed the device")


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
          [s["name"] for s in listing["slots"]] == ["Factory 4K", "Studio 4K", "n" * 31, None, None, "sample-4"] and
          [s["default"] for s in listing["slots"]] == [False, False, True, False, False, False],
          "kvtctl --json edid default 2: %r" % listing)
    # The table's columns are as wide as their widest cell.
    sample = ("KVT SAMPLE", "1920x1080@60Hz")
    rows = [("0", "Factory 4K", "-", "-", "no"), ("1", "Studio 4K") + sample + ("no",), ("2", "n" * 31) + sample + ("yes",),
            ("3", "-", "-", "-", "no"), ("4", "-", "-", "-", "no"), ("5", "sample-4") + sample + ("no",)]
    check(ok("edid", CAPTURE, "list") ==
          "serial number: TP7704-000001\ndefault slot:  2\nslots:\n  SLOT  %-31s  MONITOR     PREFERRED MODE  DEFAULT\n"
          % "NAME" + "".join("  %-4s  %-31s  %-10s  %-14s  %s\n" % row for row in rows),
          "kvtctl edid list text: %r" % ok("edid", CAPTURE, "list"))
    # The receiver's EDID: set from a file, read back at its own length.
    doc("edid", CAPTURE, "rx-set", files[4])
    rx_file = os.path.join(args.work, "rx.bin")
    check(doc("edid", CAPTURE, "rx-get", rx_file)["size"] == 512, "kvtctl edid rx-get size")
    with open(rx_file, "rb") as f, open(files[4], "rb") as g:
        check(f.read() == g.read(), "the receiver EDID read back differs from the file set")
    # Without --name a slot is named after its file (without folder and extension, cut to 31
    # bytes between characters), so the next import does not take the same slot.
    for file_name, slot, name in (("Desk monitor.v2.bin", 3, "Desk monitor.v2"),
                                  ("\u00e9" * 20 + ".bin", 4, "\u00e9" * 15)):
        path = os.path.join(args.work, file_name)
        with open(files[1], "rb") as f, open(path, "wb") as g:
            g.write(f.read())
        imported = doc("edid", CAPTURE, "import", path)
        check(imported == {"serial_number": CAPTURE, "slot": slot, "name": name, "size": 128},
              "kvtctl --json edid import %r without --name: %r" % (file_name, imported))
    # Slots 1 to 5 are all named now: another import needs --slot, and changes nothing.
    before = doc("edid", CAPTURE, "list")
    refused(["edid", CAPTURE, "import", files[1]], 1, "KVT_ERR_NO_FREE_SLOT (every EDID slot 1 to 5 is named")
    check(doc("edid", CAPTURE, "list") == before, "an import without a free slot changed the slots")
    # Columns stay straight by display width with accented (slot 4) and CJK names.
    doc("edid", CAPTURE, "import", files[1], "--slot", "3", "--name", "\u65e5\u672c\u8a9e\u30e2\u30cb\u30bf\u30fc")
    table = ok("edid", CAPTURE, "list").splitlines()[3:]
    starts = set(display_columns(line[:line.rindex("  ") + 2]) for line in table)
    check(len(table) == 7 and len(starts) == 1, "kvtctl edid list columns: %r" % table)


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
    fifo = os.path.join(args.work, "edid.fifo")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    before = snapshot()
    for words, fragment in [
        (["codec", CAPTURE, "set", "headphone=-3", "bass=1"], "unknown codec setting 'bass'"),
        (["codec", CAPTURE, "set", "line-mute=on", "headphone=13"], "headphone volume must be a level"),
        (["chip", CAPTURE, "set", "uac-gain=-10", "hdmi-gain=-73"], "hdmi-gain must be a whole number"),
        (["chip", CAPTURE, "set", "edid-mode=mixed"], "edid-mode must be one of Auto, Bypass, Pre-saved"),
        (["edid", CAPTURE, "import", short], "has 200 bytes; an EDID file has 128, 256, 384 or 512 bytes"),
        (["edid", CAPTURE, "import", big], "is larger than 512 bytes"),
        (["edid", CAPTURE, "import", empty], "has 0 bytes"),
        (["edid", CAPTURE, "rx-set", short], "has 200 bytes"),
        (["edid", CAPTURE, "import", fifo], "cannot read '%s': not a regular file" % fifo),
        (["edid", CAPTURE, "rx-set", args.work], "cannot read '%s': not a regular file" % args.work),
        (["codec", CAPTURE, "set", "headphone=0x1p3"], "headphone volume must be a level"),
        (["codec", CAPTURE, "set", "line=1e1"], "line volume must be a level"),
        (["chip", CAPTURE, "set", "uac-gain=0x10"], "uac-gain must be a whole number from -72 to 30"),
        (["edid", CAPTURE, "import", good, "--slot", "6"], "--slot must be a whole number from 0 to 5"),
        (["edid", CAPTURE, "import", good, "--name", "n" * 32], "1 to 31 bytes"),
        (["edid", CAPTURE, "default", "6"], "SLOT must be a whole number from 0 to 5"),
        (["config", CAPTURE, "set"] + ["1"] * 28, "takes 1 to 27 byte values, not 28"),
        (["name", CAPTURE, ""], "1 to 24 bytes"),
        (["edid", SWITCHER, "list"], "'edid' works on the TP7704-4K only"),
    ]:
        refused(words, 2, fragment)
    # restore asks first on standard error; anything but y or yes, end of input too, cancels it.
    # An answer from a pipe is not echoed, so the question's line is ended for it.
    for answer in ("n\n", "", "yess\n"):
        rc, out, err = kvtctl("restore", CAPTURE, stdin=answer)
        check(rc == 1 and out == "" and err.startswith("Restore TP7704-000001 to its factory state?") and
              err.endswith("[y/N] \nkvtctl: restore of TP7704-000001 cancelled; nothing was changed\n"),
              "kvtctl restore answered %r: %d %r" % (answer, rc, err))
    check(snapshot() == before, "a refused command changed the device")


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--kvtctl", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine-run", default="")
    parser.add_argument("--offline", action="store_true")
    parser.add_argument("--partial-chip-sdk", default="", help="folder of a chip SDK lacking some entry points")
    parser.add_argument("--kvt-emulate", default="", help="the kvt-emulate the checks run under")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    offline_checks()
    if not args.offline:
        device_checks()
        emulate_checks()
    return verdict("kvtctl checks")


if __name__ == "__main__":
    sys.exit(main())
