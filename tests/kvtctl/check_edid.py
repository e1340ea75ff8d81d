#!/usr/bin/env python3
"""kvtctl's EDID commands end to end, on EDIDs built here. Every lane: 'edid decode' against
Debian's edid-decode on the same files (skipped, saying why, when it is missing) and the refusals
that need no device. Under kvt-emulate (without --offline) also: files that fail a check are
refused with exit status 2 and change nothing, --force writes them, slot 0 asks first, 'show'
and 'list' decode what the chip holds, and an import that fails after its table write says so."""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys

import check_kvtctl as base
from check_kvtctl import CAPTURE, doc, kvtctl, ok, refused
from checks import check, verdict

HEADER = b"\x00\xff\xff\xff\xff\xff\xff\x00"


# ---- EDIDs built here ----------------------------------------------------------------------------

def seal(block):
    block[127] = (256 - sum(block[:127]) % 256) % 256
    return block


def timing(clock_khz, h_active, h_blank, v_active, v_blank, interlaced=False):
    d = bytearray(18)
    struct.pack_into("<H", d, 0, clock_khz // 10)
    d[2], d[3], d[4] = h_active & 0xFF, h_blank & 0xFF, ((h_active >> 8) << 4) | (h_blank >> 8)
    d[5], d[6], d[7] = v_active & 0xFF, v_blank & 0xFF, ((v_active >> 8) << 4) | (v_blank >> 8)
    d[8], d[9], d[10] = 88, 44, 0x45           # front porch, sync width (shown by edid-decode)
    d[12], d[13], d[14] = 0x58, 0x54, 0x21      # 600 x 340 mm
    d[17] = 0x1E | (0x80 if interlaced else 0)
    return d


def text_descriptor(tag, text):
    data = text.encode("ascii")[:13]
    if len(data) < 13:
        data += b"\n" + b" " * (12 - len(data))
    return bytes([0, 0, 0, tag, 0]) + data


def base_block(name, extensions, preferred=None, limits=(24, 75, 30, 160, 60), version=(1, 4)):
    block = bytearray(128)
    block[0:8] = HEADER
    block[8:10] = struct.pack(">H", (11 << 10) | (22 << 5) | 20)     # KVT
    block[10:12] = struct.pack("<H", 0x7704)
    block[12:16] = struct.pack("<I", 424242)
    block[16], block[17] = 7, 2025 - 1990
    block[18], block[19] = version
    block[20] = 0x80
    block[35], block[36], block[37] = 0x21, 0x18, 0x80               # five established timings
    block[38:54] = bytes([0xD1, 0xC0, 0x81, 0x80, 0xA9, 0x40, 0x71, 0x4F, 0x45, 0x80, 1, 1, 1, 1, 1, 1])
    block[54:72] = preferred or timing(594000, 3840, 560, 2160, 90)
    block[72:90] = text_descriptor(0xFC, name)
    block[90:108] = bytes([0, 0, 0, 0xFD, 0]) + bytes(limits) + b"\x00\x0a" + b" " * 6
    block[108:126] = text_descriptor(0xFF, "SN-0042")
    block[126] = extensions
    return seal(block)


def cta_block(data_blocks, timings=()):
    block = bytearray(128)
    block[0], block[1], block[3] = 0x02, 3, 0xF1
    collection = b"".join(data_blocks)
    block[4:4 + len(collection)] = collection
    block[2] = 4 + len(collection)
    at = block[2]
    for t in timings:
        block[at:at + 18] = t
        at += 18
    return seal(block)


def video_block(codes):
    return bytes([0x40 | len(codes)]) + bytes(codes)


AUDIO = bytes([0x26, 0x09, 0x07, 0x07, 0x15, 0x07, 0x50])           # LPCM 2 ch, AC-3 6 ch
HDMI_VSDB = bytes([0x65, 0x03, 0x0C, 0x00, 0x10, 0x00])
HDMI_FORUM_VSDB = bytes([0x64, 0xD8, 0x5D, 0xC4, 0x01])


def sample_edids():
    """name -> bytes: a base block alone, one with a CTA-861 extension, and one whose three CTA
    blocks carry every video code the decoder knows."""
    edids = {"base-alone": bytes(base_block("Desk 1080p", 0, preferred=timing(148500, 1920, 280, 1080, 45),
                                            version=(1, 3)))}
    edids["base-cta"] = bytes(base_block("Studio 4K", 1) + cta_block(
        [video_block([0x90, 97, 96, 31, 5, 4]), AUDIO, HDMI_VSDB, HDMI_FORUM_VSDB],
        [timing(148500, 1920, 280, 1080, 45), timing(74250, 1920, 280, 540, 22, interlaced=True)]))
    codes = list(range(1, 128)) + list(range(193, 220))
    chunks = [codes[i:i + 30] for i in range(0, len(codes), 30)]
    blocks = [cta_block([video_block(c) for c in chunks[i:i + 3]]) for i in range(0, len(chunks), 3)]
    edids["every-vic"] = bytes(base_block("All formats", len(blocks)) + b"".join(blocks))
    return edids


def write(name, data):
    path = os.path.join(base.args.work, name + ".bin")
    with open(path, "wb") as f:
        f.write(data)
    return path


# ---- edid-decode's account of the same files ---------------------------------------------------

def mode(width, height, interlaced, rate, nominal):
    """The decoder's mode text; nominal rates (listed formats) are compared as whole hertz."""
    rate = float(rate)
    if nominal or abs(rate - round(rate)) < 0.005:
        return "%sx%s%s@%dHz" % (width, height, interlaced, round(rate))
    return "%sx%s%s@%.2fHz" % (width, height, interlaced, rate)


MODE = r"(\d+)x(\d+)(i?)\s+([\d.]+) Hz"


def section(text, start, end):
    begin = text.find(start)
    return "" if begin < 0 else text[begin:text.find(end, begin) if text.find(end, begin) > 0 else len(text)]


def reference(path):
    """The fields edid-decode prints, in the decoder's terms."""
    text = subprocess.run(["edid-decode", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=60).stdout
    found = {
        "manufacturer": re.search(r"Manufacturer: (\w+)", text).group(1),
        "product_code": int(re.search(r"Model: (\d+)", text).group(1)),
        "serial_number": int(re.search(r"Serial Number: (\d+)", text).group(1)),
        "week_year": tuple(int(x) for x in re.search(r"Made in: week (\d+) of (\d+)", text).groups()),
        "edid_version": re.search(r"EDID Structure Version & Revision: (\S+)", text).group(1),
        "monitor_name": re.search(r"Display Product Name: '(.*)'", text).group(1),
        "monitor_serial": re.search(r"Display Product Serial Number: '(.*)'", text).group(1),
        "range_limits": tuple(int(x) for x in re.search(
            r"Monitor ranges \(\w+\): (\d+)-(\d+) Hz V, (\d+)-(\d+) kHz H, max dotclock (\d+) MHz", text).groups()),
    }
    dtds = re.findall(r"DTD +\d+: +" + MODE + r".*?([\d.]+) MHz", text)
    found["preferred"] = (mode(*dtds[0][:4], nominal=False), round(float(dtds[0][4]), 2))
    found["established"] = [mode(*m, nominal=True) for m in re.findall(
        MODE, section(text, "Established Timings I & II:", "Standard Timings:"))]
    found["standard"] = [mode(*m, nominal=True) for m in re.findall(
        MODE, section(text, "Standard Timings:", "Detailed Timing Descriptors:"))]
    found["vics"] = [(int(v), mode(w, h, i, r, nominal=True), bool(n)) for v, w, h, i, r, n in
                     re.findall(r"VIC +(\d+): +" + MODE + r".*?(\(native\))?$", text, re.M)]
    audio_names = {"Linear PCM": "LPCM", "AC-3": "AC-3"}
    found["audio"] = [(audio_names[name], int(channels), [float(r) for r in rates.split()]) for name, channels, rates in
                      re.findall(r"^ +(Linear PCM|AC-3):\n +Max channels: (\d+)\n +Supported sample rates \(kHz\): (.*)$",
                                 text, re.M)]
    found["hdmi"] = "Vendor-Specific Data Block (HDMI), OUI 00-0C-03" in text
    found["hdmi_forum"] = "Vendor-Specific Data Block (HDMI Forum), OUI C4-5D-D8" in text
    cta_dtds = [mode(*m[:4], nominal=False) for m in dtds[1:]]
    found["cta_timings"] = cta_dtds
    return found


def decoded(report):
    """The same fields from kvtctl's JSON decode."""
    limits = report["range_limits"]
    blocks = list(report["extensions"].values())
    preferred = report["preferred_timing"]
    return {
        "manufacturer": report["manufacturer"],
        "product_code": report["product_code"],
        "serial_number": report["id_serial_number"],
        "week_year": (report["week"], report["year"]),
        "edid_version": report["edid_version"],
        "monitor_name": report["monitor_name"],
        "monitor_serial": report["monitor_serial"],
        "range_limits": (limits["min_vertical_hz"], limits["max_vertical_hz"], limits["min_horizontal_khz"],
                         limits["max_horizontal_khz"], limits["max_pixel_clock_mhz"]),
        "preferred": (preferred["mode"], preferred["pixel_clock_mhz"]),
        "established": report["established_timings"],
        "standard": report["standard_timings"],
        "vics": [(v["vic"], v["mode"], v["native"]) for b in blocks for v in b["video_formats"]],
        "audio": [(a["format"], a["max_channels"], sorted(a["sample_rates_khz"])) for b in blocks
                  for a in b["audio_formats"]],
        "hdmi": any(b["hdmi_vendor_block"] for b in blocks),
        "hdmi_forum": any(b["hdmi_forum_vendor_block"] for b in blocks),
        "cta_timings": [t for b in blocks for t in b["detailed_timings"]],
    }


def decode_checks(files):
    """'edid decode' of each sample, field by field against edid-decode's reading."""
    for name, path in files.items():
        report = doc("edid", "decode", path)
        check(report.get("problems") == [], "kvtctl edid decode %s: problems %r" % (name, report.get("problems")))
        if shutil.which("edid-decode") is None:
            continue
        ours, theirs = decoded(report), reference(path)
        theirs["audio"] = [(f, c, sorted(r)) for f, c, r in theirs["audio"]]
        for field in theirs:
            check(ours[field] == theirs[field],
                  "edid decode %s, %s: kvtctl %r, edid-decode %r" % (name, field, ours[field], theirs[field]))
    if shutil.which("edid-decode") is None:
        print("SKIP: edid-decode is not installed (scripts/setup installs it); decoded fields not compared")
    # The text output names the monitor and the preferred mode as the JSON does.
    text = ok("edid", "decode", files["base-cta"])
    check("monitor name:           Studio 4K\n" in text and "  mode:            3840x2160@60Hz\n" in text,
          "kvtctl edid decode text: %r" % text[:600])


# ---- files that fail a check -------------------------------------------------------------------

def bad_files(good):
    """name -> (bytes, what the refusal says): one file per check, built from a whole EDID."""
    wrong_sum = bytearray(good)
    wrong_sum[130] = (wrong_sum[130] + 1) % 256
    no_count = bytearray(good)
    no_count[126] = 0
    seal(no_count)
    counts_one = bytes(base_block("Lone", 1))
    counts_five = bytearray(good) + bytes(seal(bytearray(b"\x02" + bytes(127)))) * 2
    counts_five[126] = 5
    seal(counts_five)
    no_header = bytearray(good)
    no_header[0] = 0x20
    seal(no_header)
    return {
        "wrong-checksum": (bytes(wrong_sum), "block 1 has a wrong checksum"),
        "count-0-two-blocks": (bytes(no_count), "byte 126 counts 0 extension blocks, 128 bytes in all, but there are 256"),
        "count-1-one-block": (counts_one, "byte 126 counts 1 extension block, 256 bytes in all, but there are 128"),
        "count-5": (bytes(counts_five), "counts 5 extension blocks, 768 bytes in all, more than the 512 bytes"),
        "no-header": (bytes(no_header), "its first 8 bytes are not the EDID header"),
    }


def offline_refusals(files):
    corrupt = write("decode-corrupt", bad_files(open(files["base-cta"], "rb").read())["wrong-checksum"][0])
    rc, out, err = kvtctl("--json", "edid", "decode", corrupt)
    report = json.loads(out or "{}")
    check(rc == 2 and report.get("monitor_name") == "Studio 4K" and len(report.get("problems", [])) == 1 and
          err.startswith("kvtctl: '%s' is not a whole EDID: block 1 has a wrong checksum" % corrupt),
          "kvtctl edid decode of a corrupt file: %d %r %r" % (rc, report.get("problems"), err))
    good = files["base-alone"]
    for words, fragment in [
        (["edid", "decode"], "missing FILE"),
        (["edid", "decode", good, "extra"], "unexpected argument 'extra'"),
        (["edid", "X", "import", good, "--name", ""], "an EDID slot name has 1 to 31 bytes; '' has 0"),
        (["edid", "X", "import", good, "--name="], "an EDID slot name has 1 to 31 bytes"),
        (["edid", "X", "list", "--force"], "--force belongs to 'edid SERIAL import' and 'edid SERIAL rx-set'"),
        (["edid", "decode", good, "--force"], "--force belongs to"),
        (["edid", "X", "rx-set", good, "--yes"], "--yes belongs to 'edid SERIAL import'"),
        (["edid", "X", "import", good, "--force=yes"], "option '--force' takes no value"),
        (["edid", "X", "show"], "missing SLOT or rx"),
        (["edid", "X", "frob"], "unknown edid action 'frob' (expected list, show, import"),
        (["info", "X", "--force"], "'info' takes no option '--force'"),
    ]:
        refused(words, 2, fragment)
    check("--yes" in ok("edid", "--help") and "asks" in ok("edid", "--help"), "kvtctl edid --help: slot 0 asks first")


# ---- against the emulated chip -----------------------------------------------------------------

def chip_state(slots):
    """The slot list and the bytes of the given slots and of the receiver."""
    state = {"list": doc("edid", CAPTURE, "list")}
    for slot in slots:
        path = os.path.join(base.args.work, "state-%d.bin" % slot)
        ok("edid", CAPTURE, "export", str(slot), path)
        state[slot] = open(path, "rb").read()
    rx = os.path.join(base.args.work, "state-rx.bin")
    ok("edid", CAPTURE, "rx-get", rx)
    state["rx"] = open(rx, "rb").read()
    return state


def device_checks(files):
    good = open(files["base-cta"], "rb").read()
    bad = {name: (write(name, data), fragment) for name, (data, fragment) in bad_files(good).items()}
    # Each bad file, imported into a free slot, into slot 2 or set on the receiver: exit status 2,
    # the check named, nothing written.
    before = chip_state([0, 1, 2])
    for name, (path, fragment) in bad.items():
        for words in (["import", path], ["import", path, "--slot", "2", "--name", "Kept"], ["rx-set", path],
                      ["import", path, "--slot", "0", "--yes"]):
            refused(["edid", CAPTURE] + words, 2, fragment)
    rc, out, err = kvtctl("edid", CAPTURE, "import", bad["wrong-checksum"][0])
    check(err == "kvtctl: '%s' is not a whole EDID: block 1 has a wrong checksum (its bytes sum to 0x01 modulo 256, "
                 "not 0x00); nothing was written (--force writes it as it is)\n" % bad["wrong-checksum"][0],
          "kvtctl edid import of a file with a wrong checksum: %r" % err)
    check(chip_state([0, 1, 2]) == before, "a refused EDID file changed a slot, its name or the receiver")

    # A slot the list and show describe: monitor and preferred mode as the file has them.
    imported = doc("edid", CAPTURE, "import", files["base-cta"], "--name", "Studio")
    check(imported == {"serial_number": CAPTURE, "slot": 1, "name": "Studio", "size": 256},
          "kvtctl edid import of a whole EDID: %r" % imported)
    row = doc("edid", CAPTURE, "list")["slots"][1]
    check((row["name"], row["monitor"], row["preferred_mode"]) == ("Studio", "Studio 4K", "3840x2160@60Hz"),
          "kvtctl edid list row of slot 1: %r" % row)
    shown = doc("edid", CAPTURE, "show", "1")
    from_file = doc("edid", "decode", files["base-cta"])
    del from_file["file"]
    check(list(shown)[:2] == ["serial_number", "source"] and shown["source"] == "slot 1" and
          dict(list(shown.items())[2:]) == from_file,
          "kvtctl edid show 1 differs from the decode of the file imported: %r" % shown)
    doc("edid", CAPTURE, "rx-set", files["base-alone"])
    rx = doc("edid", CAPTURE, "show", "rx")
    check(rx["source"] == "receiver" and rx["monitor_name"] == "Desk 1080p" and
          rx["preferred_timing"]["mode"] == "1920x1080@60Hz" and rx["problems"] == [], "kvtctl edid show rx: %r" % rx)

    # --force writes a file that fails a check and says which; an extension count that disagrees
    # with the size is written at the file's size.
    rc, out, err = kvtctl("--json", "edid", CAPTURE, "import", bad["wrong-checksum"][0], "--slot", "2", "--name", "Odd",
                          "--force")
    check(rc == 0 and json.loads(out or "{}").get("slot") == 2 and
          err == "kvtctl: --force: writing '%s' although block 1 has a wrong checksum (its bytes sum to 0x01 modulo "
                 "256, not 0x00)\n" % bad["wrong-checksum"][0],
          "kvtctl edid import --force: %d %r %r" % (rc, out, err))
    exported = os.path.join(base.args.work, "forced.bin")
    ok("edid", CAPTURE, "export", "2", exported)
    check(open(exported, "rb").read() == open(bad["wrong-checksum"][0], "rb").read(), "the forced table read back")
    check(doc("edid", CAPTURE, "show", "2")["problems"] == ["block 1 has a wrong checksum (its bytes sum to 0x01 "
                                                            "modulo 256, not 0x00)"], "kvtctl edid show of a forced table")
    # An unwritten slot holds no EDID: its problems, and no fields.
    empty = doc("edid", CAPTURE, "show", "3")
    check(empty == {"serial_number": CAPTURE, "source": "slot 3", "size": 128, "problems": [
              "its first 8 bytes are not the EDID header 00 FF FF FF FF FF FF 00"]},
          "kvtctl edid show of an unwritten slot: %r" % empty)
    rc, out, err = kvtctl("edid", CAPTURE, "rx-set", bad["no-header"][0], "--force")
    check(rc == 0 and "--force: writing" in err and "not the EDID header" in err, "kvtctl edid rx-set --force: %r" % err)

    slot_zero_checks(files)
    failed_import_checks(files)


def slot_zero_checks(files):
    """Slot 0 holds the factory EDID: an import into it asks first; only y or yes goes on."""
    before = chip_state([0])
    for answer in ("n\n", "", "no\n"):
        rc, out, err = kvtctl("edid", CAPTURE, "import", files["base-alone"], "--slot", "0", stdin=answer)
        check(rc == 1 and out == "" and
              err == "Overwrite the factory EDID in slot 0 of %s with '%s'? [y/N] \nkvtctl: import into slot 0 of %s "
                     "cancelled; nothing was changed\n" % (CAPTURE, files["base-alone"], CAPTURE),
              "kvtctl edid import --slot 0 answered %r: %d %r" % (answer, rc, err))
    check(chip_state([0]) == before, "a declined import changed slot 0")
    rc, out, err = kvtctl("--json", "edid", CAPTURE, "import", files["base-alone"], "--slot", "0", "--name", "Mine",
                          stdin="y\n")
    check(rc == 0 and json.loads(out or "{}").get("slot") == 0 and err.endswith("[y/N] \n"),
          "kvtctl edid import --slot 0 answered y: %d %r" % (rc, err))
    rc, out, err = kvtctl("--json", "edid", CAPTURE, "import", files["base-cta"], "--slot", "0", "--yes")
    check(rc == 0 and err == "", "kvtctl edid import --slot 0 --yes asked or failed: %d %r" % (rc, err))
    check(doc("edid", CAPTURE, "list")["slots"][0]["monitor"] == "Studio 4K", "slot 0 after import --yes")


def failed_import_checks(files):
    """The chip fails the name-list write after the table write: the message says the slot may
    hold part of the new table under its old name, and how to write it whole."""
    env = dict(os.environ, KVT_EMU_CHIP_FORCE="AT_EDID_Flash_Set_table:1:1")
    rc, out, err = kvtctl("edid", CAPTURE, "import", files["every-vic"], "--slot", "2", "--name", "New", env=env)
    check(rc == 1 and out == "" and
          err.startswith("kvtctl: cannot import '%s' into %s: KVT_ERR_CHIP_SDK" % (files["every-vic"], CAPTURE)) and
          err.endswith("; slot 2 may now hold part of the new table under its old name 'Odd': import the file into it "
                       "again (--slot 2) to write it whole and name it\n"),
          "kvtctl edid import failing after the table write: %d %r" % (rc, err))
    row = doc("edid", CAPTURE, "list")["slots"][2]
    check((row["name"], row["monitor"]) == ("Odd", "All formats"), "slot 2 after the failed import: %r" % row)
    check(doc("edid", CAPTURE, "import", files["every-vic"], "--slot", "2", "--name", "New")["name"] == "New",
          "the import named as the message says")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kvtctl", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine-run", default="")
    parser.add_argument("--offline", action="store_true")
    base.args = parser.parse_args()
    os.makedirs(base.args.work, exist_ok=True)
    files = {name: write(name, data) for name, data in sample_edids().items()}
    decode_checks(files)
    offline_refusals(files)
    if not base.args.offline:
        device_checks(files)
    return verdict("kvtctl EDID checks")


if __name__ == "__main__":
    sys.exit(main())
