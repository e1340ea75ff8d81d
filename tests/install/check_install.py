#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what a user of the package gets: the files
and links in place, kvtctl runnable from the install, and the C example of README.md built
against the installed package both through pkg-config and through find_package(kvt_comm). On
Windows also what a host built with Microsoft's tools gets: a module-definition file naming the
DLL's exports, and an import library that msvc_host.c, built for the MSVC ABI, links and runs with."""
import argparse
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "exports"))
from check_exports import windows_tables  # noqa: E402  (the exports check's reader of objdump -p)

# DLLs every Windows installation has; anything else a shipped binary imports must ship with it.
WINDOWS_SYSTEM_DLLS = {
    "kernel32.dll", "msvcrt.dll", "advapi32.dll", "setupapi.dll", "hid.dll", "ws2_32.dll",
    "user32.dll", "shell32.dll", "ole32.dll", "ntdll.dll", "bcrypt.dll", "cfgmgr32.dll",
    "ucrtbase.dll",
}

# The statements that open a section of a module-definition file.
DEF_STATEMENTS = {"NAME", "LIBRARY", "EXPORTS", "HEAPSIZE", "STACKSIZE", "SECTIONS", "VERSION"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(cmd, env=None, cwd=None):
    result = subprocess.run(cmd, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=240)
    if result.returncode != 0:
        raise RuntimeError("command failed (%d): %s\n%s" % (result.returncode, " ".join(cmd), result.stdout))
    return result.stdout


def readme_example(readme):
    with open(readme, encoding="utf-8") as f:
        blocks = re.findall(r"```c\n(.*?)```", f.read(), re.S)
    if not blocks:
        raise RuntimeError("README.md has no ```c example")
    return blocks[0]


def check_linux_tree(prefix, libdir):
    lib = os.path.join(prefix, libdir)
    for name in ("include/kvt_comm.h", libdir + "/pkgconfig/kvt_comm.pc",
                 libdir + "/cmake/kvt_comm/kvt_comm-config.cmake", "lib/udev/rules.d/70-kvt-comm.rules",
                 "bin/kvtctl"):
        if not os.path.exists(os.path.join(prefix, name)):
            fail("missing from the install: " + name)
    # The SONAME chain: libkvt_comm.so -> libkvt_comm.so.1 -> the versioned file.
    if os.readlink(os.path.join(lib, "libkvt_comm.so")) != "libkvt_comm.so.1":
        fail("libkvt_comm.so does not point at libkvt_comm.so.1")
    if not os.path.isfile(os.path.realpath(os.path.join(lib, "libkvt_comm.so.1"))):
        fail("libkvt_comm.so.1 does not lead to the library")
    with open(os.path.join(prefix, "lib/udev/rules.d/70-kvt-comm.rules")) as f:
        rules = [line for line in f.read().splitlines() if line and not line.startswith("#")]
    for subsystem in ("usb", "hidraw"):
        if not any('SUBSYSTEM=="%s"' % subsystem in r and '"0483"' in r and '"5750"' in r
                   and 'TAG+="uaccess"' in r for r in rules):
            fail("the udev rule does not open the %s node of 0483:5750 to the logged-in user" % subsystem)
    out = run([os.path.join(prefix, "bin/kvtctl"), "version"])
    if "library version: " not in out:
        fail("installed kvtctl did not run: " + out)


def dll_imports(objdump, path):
    out = run([objdump, "-p", path])
    return [m.lower() for m in re.findall(r"DLL Name: (\S+)", out)]


def check_windows_tree(prefix, objdump):
    for name in ("include/kvt_comm.h", "bin/kvt_comm_x64.dll", "bin/kvtctl.exe", "lib/libkvt_comm_x64.dll.a",
                 "lib/kvt_comm_x64.lib", "lib/kvt_comm_x64.def", "lib/cmake/kvt_comm/kvt_comm-config.cmake"):
        if not os.path.exists(os.path.join(prefix, name)):
            fail("missing from the install: " + name)
    bin_dir = os.path.join(prefix, "bin")
    shipped = {name.lower() for name in os.listdir(bin_dir)}
    for name in sorted(shipped):
        if not name.endswith((".dll", ".exe")):
            continue
        for dll in dll_imports(objdump, os.path.join(bin_dir, name)):
            if dll not in shipped and dll not in WINDOWS_SYSTEM_DLLS and not dll.startswith("api-ms-win-"):
                fail("%s imports %s, which the install folder does not hold" % (name, dll))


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


def check_msvc_host(args, prefix):
    """msvc_host.c built as an MSVC project builds a program: clang for the MSVC ABI, lld-link
    with the installed kvt_comm_x64.lib, no C runtime and an entry point of its own; run under
    Wine with the installed DLL."""
    exported, _ = windows_tables(run([args.objdump, "-p", os.path.join(prefix, "bin/kvt_comm_x64.dll")]))
    listed = def_exports(os.path.join(prefix, "lib/kvt_comm_x64.def"))
    if not listed or listed != exported:
        fail("kvt_comm_x64.def does not name the DLL's exports: missing %s, extra %s"
             % (sorted(exported - listed), sorted(listed - exported)))

    obj = os.path.join(args.work, "msvc_host.obj")
    program = os.path.join(args.work, "msvc_host.exe")
    run([args.clang, "--target=x86_64-pc-windows-msvc", "-std=c11", "-ffreestanding", "-O2", "-Wall",
         "-Wextra", "-Werror", "-pedantic", "-I", os.path.join(prefix, "include"), "-c", args.msvc_host,
         "-o", obj])
    run([args.lld_link, "/nologo", "/entry:msvc_host_main", "/subsystem:console", "/nodefaultlib",
         "/out:" + program, obj, os.path.join(prefix, "lib/kvt_comm_x64.lib")])
    imports = dll_imports(args.objdump, program)
    if imports != ["kvt_comm_x64.dll"]:
        fail("the MSVC-ABI host should import kvt_comm_x64.dll alone, it imports %s" % imports)

    # A failed check makes the exit status non-zero. The last line comes from the library's
    # variadic logger, formatted from the host's arguments.
    out = run([args.wine_run, program], env=dict(os.environ, WINEPATH=os.path.join(prefix, "bin")))
    expected = "[I/msvc] kvt_comm %s from an MSVC-ABI host: 0 failed checks, log level 3" % args.version
    if expected not in out.splitlines():
        fail("the MSVC-ABI host did not print %r: %r" % (expected, out))


def run_example(args, program, prefix, libdir):
    env = dict(os.environ)
    if args.platform == "windows":
        env["WINEPATH"] = os.path.join(prefix, "bin")
        cmd = [args.wine_run, program]
    else:
        env["LD_LIBRARY_PATH"] = os.path.join(prefix, libdir)
        cmd = [program]
    out = run(cmd, env=env)
    if "kvt_comm 1." not in out:
        fail("%s printed no version line: %r" % (program, out))


def main():
    parser = argparse.ArgumentParser()
    for name in ("build-dir", "work", "readme", "platform", "cmake", "c-compiler", "objdump", "libdir"):
        parser.add_argument("--" + name, required=True)
    for name in ("toolchain", "wine-run", "clang", "lld-link", "msvc-host", "version"):
        parser.add_argument("--" + name, default="")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    prefix = os.path.join(args.work, "prefix")
    run([args.cmake, "--install", args.build_dir, "--prefix", prefix])
    if args.platform == "windows":
        check_windows_tree(prefix, args.objdump)
        check_msvc_host(args, prefix)
    else:
        check_linux_tree(prefix, args.libdir)

    source_dir = os.path.join(args.work, "consumer")
    os.makedirs(source_dir)
    with open(os.path.join(source_dir, "example.c"), "w") as f:
        f.write(readme_example(args.readme))

    # pkg-config, as a Makefile or a shell user would build it.
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, args.libdir, "pkgconfig"))
    flags = run(["pkg-config", "--cflags", "--libs", "kvt_comm"], env=env).split()
    program = os.path.join(args.work, "example_pkgconfig")
    run([args.c_compiler, "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror",
         os.path.join(source_dir, "example.c"), "-o", program] + flags)
    if args.platform == "windows":
        program += ".exe"
    run_example(args, program, prefix, args.libdir)

    # CMake: find_package(kvt_comm) and the imported target kvt_comm::kvt_comm.
    with open(os.path.join(source_dir, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\n"
                "project(consumer C)\n"
                "find_package(kvt_comm 1 REQUIRED)\n"
                "add_executable(example example.c)\n"
                "set_target_properties(example PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)\n"
                "target_link_libraries(example PRIVATE kvt_comm::kvt_comm)\n")
    build = os.path.join(args.work, "consumer-build")
    configure = [args.cmake, "-S", source_dir, "-B", build, "-G", "Ninja",
                 "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_C_COMPILER=" + args.c_compiler]
    # A cross toolchain confines package searches to its own root; name the package folder.
    configure.append("-Dkvt_comm_DIR=" + os.path.join(prefix, args.libdir, "cmake", "kvt_comm"))
    if args.toolchain:
        configure.append("-DCMAKE_TOOLCHAIN_FILE=" + args.toolchain)
    run(configure)
    run([args.cmake, "--build", build])
    program = os.path.join(build, "example" + (".exe" if args.platform == "windows" else ""))
    run_example(args, program, prefix, args.libdir)

    if failures:
        return 1
    print("install checks passed")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
