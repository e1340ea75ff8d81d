"""Status codes of the library and the one exception type that carries them."""
import ctypes

# code: (name, text), as the header's KVT_STATUS_LIST has them (the tests compare the two). The
# library's own kvt_status_name / kvt_status_text answer instead when the loaded library exports
# them; this table serves libraries that do not.
STATUS_TABLE = {
    0: ("KVT_OK", "Success."),
    -1: ("KVT_ERR_INVALID_PARAM", "An argument or the data received is not valid."),
    -2: ("KVT_ERR_NO_MEMORY", "The library could not allocate memory."),
    -3: ("KVT_ERR_NOT_FOUND", "No attached product has that serial number."),
    -4: ("KVT_ERR_TIMEOUT", "The peer did not answer in time."),
    -5: ("KVT_ERR_BAD_RESPONSE", "The device sent an answer that cannot be used."),
    -6: ("KVT_ERR_NO_FREE_SLOT", "Every EDID flash slot from 1 to 5 is in use."),
    -7: ("KVT_ERR_VERSION", "The network packet has another protocol version."),
    -8: ("KVT_ERR_NOT_READY", "The module, the object or the chip SDK is not ready for this call."),
    -100: ("KVT_ERR_USB_IO", "A USB or HID call failed."),
    -101: ("KVT_ERR_USB_OPEN", "The device is not attached or cannot be opened."),
    -102: ("KVT_ERR_USB_CLAIM", "The device's interface is in use by another program."),
    -200: ("KVT_ERR_NETWORK", "A network call failed."),
    -300: ("KVT_ERR_CHIP_SDK", "The capture chip's SDK is missing, incomplete or reported a failure."),
}
CODES = {name: code for code, (name, _) in STATUS_TABLE.items()}
UNKNOWN = "Unknown"
OK = CODES["KVT_OK"]


def _table_name(status):
    return STATUS_TABLE.get(status, (UNKNOWN, UNKNOWN))[0]


def _table_text(status):
    return STATUS_TABLE.get(status, (UNKNOWN, UNKNOWN))[1]


_name_of, _text_of = _table_name, _table_text


def use_library(lib):
    """Answers from lib's own status texts when it exports them (called when the library loads)."""
    global _name_of, _text_of
    if not (hasattr(lib, "kvt_status_name") and hasattr(lib, "kvt_status_text")):
        _name_of, _text_of = _table_name, _table_text
        return
    for function in (lib.kvt_status_name, lib.kvt_status_text):
        function.restype = ctypes.c_char_p
        function.argtypes = [ctypes.c_int32]
    _name_of = lambda status: lib.kvt_status_name(status).decode("utf-8", "replace")  # noqa: E731
    _text_of = lambda status: lib.kvt_status_text(status).decode("utf-8", "replace")  # noqa: E731


def status_name(status):
    """The status code's name: "KVT_ERR_NOT_FOUND" for -3, "Unknown" outside the table."""
    return _name_of(status)


def status_text(status):
    """A short English sentence saying what the status code means."""
    return _text_of(status)


class KvtError(Exception):
    """A call into the library failed. status is the code, name and text say what it means and
    what names the operation that failed."""

    def __init__(self, status, what):
        self.status = status
        self.name = status_name(status)
        self.text = status_text(status)
        self.what = what
        super().__init__("%s: %s (%d): %s" % (what, self.name, status, self.text))


def check(status, what):
    """Raises KvtError for any status but KVT_OK."""
    if status != OK:
        raise KvtError(status, what)
