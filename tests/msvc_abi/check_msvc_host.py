#!/usr/bin/env python3
"""Installs the Windows build into a fresh prefix and builds msvc_host.c against it as an MSVC
project would: clang for the x86_64-pc-windows-msvc target, lld-link with the installed
kvt_comm_x64.lib, no C runtime and an entry point of its own. Then runs it under Wine with the
installed DLL. Also checks that the installed module-definition file names exactly the functions
the installed DLL exports."""
import argparse
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "exports"))
from check_exports import windows_tables  # noqa: E402  (the export table reader of the exports check)

ENTRY_POINT = "msvc_host_main"


def run(cmd, env=None):
    result = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=90)
    return result.returncode, result.stdout


def run_ok(cmd):
    code, out = run(cmd)
    if code != 0:
        raise RuntimeError("command failed (%d): %s\n%s" % (code, " ".join(cmd), out))
    return out


# The statements that open a section of a module-definition file.
DEF_STATEMENTS = {"NAME", "LIBRARY", "EXPORTS", "HEAPSIZE", "STACKSIZE", "SECTIONS", "VERSION"}


def def_exports(path):
    """The names in a module-definition file's EXPORTS section."""
    names, in_exports = set(), False
    with open(path, encoding="ascii") as f:
        for line in f:
            words = line.split(";")[0].split()
            if not words:
                continue
            if words[0] in DEF_STATEMENTS:
                in_exports = words[0] == "EXPORTS"
            elif in_exports:
                names.add(words[0])
    return names


def main():
    parser = argparse.ArgumentParser()
    for name in ("build-dir", "work", "source", "version", "cmake", "clang", "lld-link", "objdump",
                 "wine-run", "libdir", "bindir", "includedir"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    prefix = os.path.join(args.work, "prefix")
    run_ok([args.cmake, "--install", args.build_dir, "--prefix", prefix])
    dll = os.path.join(prefix, args.bindir, "kvt_comm_x64.dll")
    import_lib = os.path.join(prefix, args.libdir, "kvt_comm_x64.lib")
    definitions = os.path.join(prefix, args.libdir, "kvt_comm_x64.def")

    failures = []
    exported, _ = windows_tables(run_ok([args.objdump, "-p", dll]))
    listed = def_exports(definitions)
    if not listed or listed != exported:
        failures.append("kvt_comm_x64.def does not list the DLL's exports: missing %s, extra %s"
                        % (sorted(exported - listed), sorted(listed - exported)))

    obj = os.path.join(args.work, "msvc_host.obj")
    exe = os.path.join(args.work, "msvc_host.exe")
    run_ok([args.clang, "--target=x86_64-pc-windows-msvc", "-std=c11", "-ffreestanding", "-O2",
            "-Wall", "-Wextra", "-Werror", "-pedantic", "-I", os.path.join(prefix, args.includedir),
            "-c", args.source, "-o", obj])
    run_ok([args.lld_link, "/nologo", "/entry:" + ENTRY_POINT, "/subsystem:console", "/nodefaultlib",
            "/out:" + exe, obj, import_lib])
    imports = [m.lower() for m in re.findall(r"DLL Name: (\S+)", run_ok([args.objdump, "-p", exe]))]
    if imports != ["kvt_comm_x64.dll"]:
        failures.append("the host should import kvt_comm_x64.dll alone, imports %s" % imports)

    env = dict(os.environ, WINEPATH=os.path.join(prefix, args.bindir))
    code, out = run([args.wine_run, exe], env=env)
    print(out, end="")
    # Its last line is written by the library's variadic logger from the host's arguments.
    expected = "[I/msvc] kvt_comm %s from an MSVC-ABI host: 0 failed checks, log level 3" % args.version
    if code != 0 or expected not in out.splitlines():
        failures.append("the MSVC-ABI host failed (exit status %d); expected the line %r" % (code, expected))

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
