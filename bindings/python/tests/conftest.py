"""Shared fixtures: the tests run against the products kvt-emulate attaches (a capture device and
a switcher), with KVT_COMM_LIBRARY naming the library under test."""
import pathlib

import pytest

import kvt_comm

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[3]
HEADER = SOURCE_ROOT / "include" / "kvt_comm.h"


@pytest.fixture(scope="session")
def products():
    found = kvt_comm.scan()
    assert found, "no products attached: run the tests under kvt-emulate"
    return found


@pytest.fixture(scope="session")
def capture_serial(products):
    return next(p.serial for p in products if p.is_capture_model)


@pytest.fixture(scope="session")
def other_serial(products):
    return next(p.serial for p in products if not p.is_capture_model)


def sample_edid(name, blocks=1):
    """A minimal E-EDID: the fixed header, a display name, the extension count and a valid
    checksum in every block."""
    data = bytearray(128 * blocks)
    data[0:8] = b"\x00\xff\xff\xff\xff\xff\xff\x00"
    data[72:77] = b"\x00\x00\x00\xfc\x00"
    data[77:90] = name.encode("ascii")[:13].ljust(13, b" ")
    data[126] = blocks - 1
    for start in range(0, len(data), 128):
        data[start + 127] = (256 - sum(data[start:start + 127]) % 256) % 256
    return bytes(data)
