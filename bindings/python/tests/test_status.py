"""Status codes: the package's table against the header, and what KvtError carries."""
import re

import pytest

import kvt_comm
from conftest import HEADER
from kvt_comm import _library, status


def header_status_list():
    """code: (name, text) of every entry of the header's KVT_STATUS_LIST."""
    entries = re.findall(r'X\((KVT_(?:OK|ERR_\w+)),\s*(-?\d+),\s*"([^"]*)"\)', HEADER.read_text())
    return {int(code): (name, text) for name, code, text in entries}


def test_the_table_is_the_header_s_status_list():
    assert status.STATUS_TABLE == header_status_list()


@pytest.mark.parametrize("code, name", [(0, "KVT_OK"), (-3, "KVT_ERR_NOT_FOUND"), (-300, "KVT_ERR_CHIP_SDK"),
                                        (-9, "Unknown"), (7, "Unknown")])
def test_status_names(code, name):
    _library.library()
    assert kvt_comm.status_name(code) == name


def test_an_unknown_serial_number_raises_not_found(products):
    with pytest.raises(kvt_comm.KvtError) as raised:
        kvt_comm.Device("NO-SUCH-SERIAL")
    error = raised.value
    assert (error.status, error.name) == (-3, "KVT_ERR_NOT_FOUND")
    assert error.text == kvt_comm.status_text(-3) and error.text  # the library's text once it has its own
    assert "NO-SUCH-SERIAL" in str(error) and "KVT_ERR_NOT_FOUND" in str(error)


class LibraryWithStatusTexts:
    """Stands for a library that exports kvt_status_name and kvt_status_text."""

    def __init__(self):
        self.kvt_status_name = lambda code: b"NAME_%d" % -code
        self.kvt_status_text = lambda code: b"Text of %d." % code


def test_the_library_s_own_status_texts_are_preferred():
    try:
        status.use_library(LibraryWithStatusTexts())
        error = kvt_comm.KvtError(-3, "opening")
        assert (error.name, error.text) == ("NAME_3", "Text of -3.")
    finally:
        status.use_library(_library.library())
    assert kvt_comm.status_name(-3) == "KVT_ERR_NOT_FOUND"
