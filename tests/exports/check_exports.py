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


def declared_functions(header):
    text = open(header, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)  # macro definitions name KVT_API too
    names = set()
    for decl in re.findall(r"\bKVT_API\b([^;{]*)", text):
        match = re.search(r"\b(kvt_\w+)\s*\(", decl)
        if match:
            names.add(match.group(1))
    return names


def linux_exports(nm, library):
    out = subprocess.run([nm, "-D", "--defined-only", library], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TWiV":
            names.add(parts[2].split("@")[0])
    return names


def windows_tables(objdump, library):
    out = subprocess.run([objdump, "-p", library], check=True, capture_output=True,
                         text=True).stdout
    exports, imports, in_names = set(), set(), False
    for line in out.splitlines():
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

    declared = declared_functions(args.header)
    failed = False
    if args.platform == "linux":
        exported = linux_exports(args.tool, args.library)
        exported = {name for name in exported if not name.startswith("_")}
    else:
        exported, imports = windows_tables(args.tool, args.library)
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
