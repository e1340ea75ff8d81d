"""What the package mirrors of the public header must match it. The ctypes records, byte for byte: a C program built against the header
prints the size of every record and the offset and size of every member, and each must equal the
structure's. With no padding of their own in the structures, that leaves no byte of a record
unaccounted for, so a member added, removed, moved or resized in the header fails here."""
import ctypes
import os
import re
import subprocess

from conftest import HEADER
from kvt_comm import _records, constants


def c_program():
    lines = ["#include <stddef.h>", "#include <stdio.h>", '#include "kvt_comm.h"', "int main(void) {"]
    for structure, c_name in _records.C_NAMES.items():
        lines.append('    printf("%s %%zu\\n", sizeof(%s));' % (c_name, c_name))
        for field, _ in structure._fields_:
            lines.append('    printf("%s.%s %%zu %%zu\\n", offsetof(%s, %s), sizeof(((%s *)0)->%s));'
                         % (c_name, field, c_name, field, c_name, field))
    lines += ["    return 0;", "}"]
    return "\n".join(lines) + "\n"


def python_layout():
    layout = {}
    for structure, c_name in _records.C_NAMES.items():
        layout[c_name] = "%d" % ctypes.sizeof(structure)
        for field, field_type in structure._fields_:
            layout["%s.%s" % (c_name, field)] = "%d %d" % (getattr(structure, field).offset, ctypes.sizeof(field_type))
    return layout


def test_records_match_the_header(tmp_path):
    source, program = tmp_path / "layout.c", tmp_path / "layout"
    source.write_text(c_program())
    compiler = os.environ.get("KVT_TEST_C_COMPILER", "cc")
    subprocess.run([compiler, "-std=c99", "-Wall", "-Werror", "-I", str(HEADER.parent), str(source),
                    "-o", str(program)], check=True)
    output = subprocess.run([str(program)], check=True, capture_output=True, text=True).stdout
    from_header = dict(line.split(" ", 1) for line in output.splitlines())
    assert python_layout() == from_header


def test_structures_have_no_padding_of_their_own():
    for structure in _records.C_NAMES:
        end = 0
        for field, field_type in structure._fields_:
            assert getattr(structure, field).offset == end, "%s.%s" % (structure.__name__, field)
            end += ctypes.sizeof(field_type)
        assert ctypes.sizeof(structure) == end, structure.__name__


def test_constants_match_the_header():
    defines = dict(re.findall(r"^#define\s+KVT_(\w+)\s+\(?(-?(?:0x[0-9A-Fa-f]+|\d+))u?\)?\s*(?:/\*.*)?$",
                              HEADER.read_text(), re.M))
    mirrored = {name: value for name, value in vars(constants).items() if name.isupper()}
    assert mirrored == {name: int(defines[name], 0) if name in defines else None for name in mirrored}
