#!/usr/bin/env python3
"""Compares the functions the public header declares with what the built library exports.

On Windows it also checks that the DLL imports nothing but system DLLs (and libusb)."""
import argparse
import re
import subprocess
import sys

# DLLs that every Windows installation provides, plus the one dependency shipped beside ours.
ALLOWED_IMPORTS = {
    "kernel32.dll", "user32.dll", "advapi32.dll", "msvcrt.dll", "ws2_32.dll", "setupapi.dll",
    "hid.dll", "ole32.dll", "shell32.dll", "cfgmgr32.dll", "ucrtbase.dll", "libusb-1.0.dll",
}


# Symbols the linker itself defines in every shared library.
LINKER_SYMBOLS = {"_init", "_fini", "_edata", "_end", "__bss_start"}


def declared_functions(header):
    """The functions the header declares with KVT_API, and those it declares without it."""
    text = open(header, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)  # macro definitions name KVT_API too
    names, unmarked = set(), set()
    for statement in text.split(";"):
        match = re.search(r"\b(kvt_\w+)\s*\(", statement)
        if not match or re.search(r"\btypedef\b", statement):
            continue
        (names if re.search(r"\bKVT_API\b", statement) else unmarked).add(match.group(1))
    return names, unmarked


def linux_exports(nm_output):
    """Every defined dynamic symbol, functions and data alike, C++ names included (but not the
    absolute symbols that name symbol-version nodes)."""
    names = set()
    for line in nm_output.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] != "A":
            name = parts[2].split("@")[0]
            if name not in LINKER_SYMBOLS:
                names.add(name)
    return names


def windows_tables(objdump_output):
    exports, imports, in_names = set(), set(), False
    for line in objdump_output.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_names = True
            continue
        if in_names:
            match = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if match:
                exports.add(match.group(1))
                continue
            in_names = False
        match = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if match:
            imports.add(match.group(1).lower())
    return exports, imports


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--platform", choices=["linux", "windows"], required=True)
    parser.add_argument("--tool", required=True, help="nm (linux) or objdump (windows)")
    args = parser.parse_args()

    declared, unmarked = declared_functions(args.header)
    failed = False
    if unmarked:
        print("declared without KVT_API:", ", ".join(sorted(unmarked)))
        failed = True
    option = ["-D", "--defined-only"] if args.platform == "linux" else ["-p"]
    dump = subprocess.run([args.tool, *option, args.library], check=True, capture_output=True,
                          text=True).stdout
    if args.platform == "linux":
        exported = linux_exports(dump)
    else:
        exported, imports = windows_tables(dump)
        unexpected = sorted(dll for dll in imports if dll not in ALLOWED_IMPORTS)
        print("imports:", ", ".join(sorted(imports)))
        if unexpected:
            print("imports that are not system DLLs:", ", ".join(unexpected))
            failed = True

    missing = sorted(declared - exported)
    extra = sorted(exported - declared)
    print(f"declared {len(declared)}, exported {len(exported)}")
    if not declared:
        print("no declarations found in the header")
        failed = True
    if missing:
        print("declared but not exported:", ", ".join(missing))
        failed = True
    if extra:
        print("exported but not declared:", ", ".join(extra))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
