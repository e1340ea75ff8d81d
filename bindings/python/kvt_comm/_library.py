"""Finds and loads the shared library and declares the C signatures of the functions used."""
import ctypes
import ctypes.util
import os
import sys

from . import _records as rec
from . import status

# Names the environment variable may override with a full path to the library.
LIBRARY_VARIABLE = "KVT_COMM_LIBRARY"

p = ctypes.POINTER
c_char_p, c_void_p = ctypes.c_char_p, ctypes.c_void_p
i16, i32, u8, u16, u32 = ctypes.c_int16, ctypes.c_int32, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32
handle = c_void_p  # kvt_usb_device *, kvt_model_handle *
text_reader = [handle, c_char_p, i32]

# name: (result type, argument types). Status-returning functions return int32.
PROTOTYPES = {
    "kvt_comm_init": (i32, []),
    "kvt_comm_get_version_string": (c_char_p, []),
    "kvt_model_scan_devices": (i32, [p(rec.ModelEntry), p(i32)]),
    "kvt_model_get_type_name": (i32, [i32, c_char_p, i32]),
    "kvt_model_detect_type": (i32, [c_char_p]),
    "kvt_model_create": (i32, [handle, p(handle)]),
    "kvt_model_create_sn_handle": (i32, [c_char_p, p(handle)]),
    "kvt_model_destroy": (None, [handle]),
    "kvt_device_open_usb": (i32, [p(rec.DeviceInfo), p(handle)]),
    "kvt_device_close": (None, [handle]),
    "kvt_device_get_info": (i32, [handle, p(rec.VersionInfo)]),
    "kvt_device_get_name": (i32, text_reader),
    "kvt_device_set_name": (i32, [handle, c_char_p]),
    "kvt_device_is_controllable": (i32, [handle]),
    "kvt_tp7704_get_codec_parsed": (i32, [handle, p(rec.CodecParsed)]),
    "kvt_tp7704_set_hp_volume_db": (i32, [handle, ctypes.c_float]),
    "kvt_tp7704_set_line_volume_db": (i32, [handle, ctypes.c_float]),
    "kvt_tp7704_set_mic_volume": (i32, [handle, u8]),
    "kvt_tp7704_set_codec_mute": (i32, [handle, u8, u8]),
    "kvt_tp7704_set_codec_mixer": (i32, [handle, u8, u8]),
    "kvt_tp7704_mixer_build_single": (None, [u8, u8, p(u8), p(u8)]),
    "kvt_tp7704_factory_reset_codec": (i32, [handle]),
    "kvt_tp7704_mic_volume_str": (c_char_p, [u8]),
    "kvt_tp7704_rtice_open": (i32, [handle]),
    "kvt_tp7704_rtice_close": (None, [handle]),
    "kvt_tp7704_rtice_get_customer_version": (i32, text_reader),
    "kvt_tp7704_rtice_get_usb_iproduct": (i32, text_reader),
    "kvt_tp7704_rtice_get_uvc_name": (i32, text_reader),
    "kvt_tp7704_rtice_get_uac_name": (i32, text_reader),
    "kvt_tp7704_rtice_get_uac_out2_name": (i32, text_reader),
    "kvt_tp7704_rtice_get_uac_in_name": (i32, text_reader),
    "kvt_tp7704_rtice_get_hdmirx_timing": (i32, [handle, p(rec.TimingInfo)]),
    "kvt_tp7704_format_timing": (i32, [p(rec.TimingInfo), p(rec.TimingText)]),
    "kvt_tp7704_rtice_get_hdmidprx_gain": (i32, [handle, p(i16)]),
    "kvt_tp7704_rtice_set_hdmidprx_gain": (i32, [handle, i16]),
    "kvt_tp7704_rtice_get_uac_gain": (i32, [handle, p(i16)]),
    "kvt_tp7704_rtice_set_uac_gain": (i32, [handle, i16]),
    "kvt_tp7704_rtice_get_i2sout_mixer_src": (i32, [handle, p(u16)]),
    "kvt_tp7704_rtice_set_i2sout_mixer_src": (i32, [handle, u16]),
    "kvt_tp7704_rtice_get_uacout2_mixer_src": (i32, [handle, p(u16)]),
    "kvt_tp7704_rtice_set_uacout2_mixer_src": (i32, [handle, u16]),
    "kvt_tp7704_mixer_src_to_str": (i32, [u16, c_char_p, i32]),
    "kvt_tp7704_rtice_get_edid_mode": (i32, [handle, p(u32)]),
    "kvt_tp7704_rtice_set_edid_mode": (i32, [handle, u32]),
    "kvt_tp7704_edid_mode_ui_to_rtice": (i32, [i32]),
    "kvt_tp7704_edid_mode_rtice_to_ui": (i32, [i32]),
    "kvt_tp7704_edid_mode_name": (c_char_p, [u32]),
    "kvt_tp7704_edid_mode_ui_name": (c_char_p, [i32]),
    "kvt_tp7704_rtice_get_color_range": (i32, [handle, u8, p(u8)]),
    "kvt_tp7704_rtice_set_color_range": (i32, [handle, u8]),
    "kvt_tp7704_color_range_set_name": (c_char_p, [u8]),
    "kvt_tp7704_color_range_get_name": (c_char_p, [u8]),
    "kvt_tp7704_rtice_get_edid_ddc_rx": (i32, [handle, c_char_p, i32]),
    "kvt_tp7704_rtice_get_edid_flash_name_list": (i32, [handle, c_char_p]),
    "kvt_tp7704_rtice_get_edid_flash_default": (i32, [handle, p(u8)]),
    "kvt_tp7704_rtice_set_edid_flash_default": (i32, [handle, u8]),
    "kvt_tp7704_rtice_import_edid_flash": (i32, [handle, u8, c_char_p, c_char_p, u32, p(u8)]),
    "kvt_tp7704_rtice_export_edid_flash": (i32, [handle, u8, c_char_p, i32, p(u32)]),
    "kvt_tp7704_rtice_get_config_data": (i32, [handle, c_char_p, i32, p(u32), p(u16)]),
    "kvt_tp7704_rtice_set_config_data": (i32, [handle, c_char_p, i32]),
    "kvt_tp7704_rtice_restore_to_default": (i32, [handle]),
}

_loaded = None


def candidates():
    """Where the library is looked for, in order: the environment variable's path, then the
    system loader's search by file name, then what ctypes.util finds."""
    override = os.environ.get(LIBRARY_VARIABLE)
    if override:
        return [override]
    names = ["kvt_comm_x64.dll"] if sys.platform == "win32" else ["libkvt_comm.so.1"]
    found = ctypes.util.find_library("kvt_comm_x64" if sys.platform == "win32" else "kvt_comm")
    if found and found not in names:
        names.append(found)
    return names


def _load():
    errors = []
    for name in candidates():
        try:
            return ctypes.CDLL(name)
        except OSError as error:
            errors.append("%s: %s" % (name, error))
    raise OSError("cannot load the kvt_comm library (set %s to its path): %s"
                  % (LIBRARY_VARIABLE, "; ".join(errors)))


def library():
    """The loaded and initialised library; loads it on first use."""
    global _loaded
    if _loaded is None:
        lib = _load()
        for name, (result, arguments) in PROTOTYPES.items():
            function = getattr(lib, name)
            function.restype = result
            function.argtypes = arguments
        status.use_library(lib)
        status.check(lib.kvt_comm_init(), "cannot initialise the library")
        _loaded = lib
    return _loaded


def constant_text(raw):
    """A constant text the library returned (a name lookup), as str."""
    return raw.decode("utf-8", "replace") if raw is not None else ""


def names_until_unknown(lookup):
    """The names a name lookup gives for 0, 1, 2, ... up to the first "Unknown" it falls back to."""
    names = []
    for index in range(256):  # every lookup here takes an 8-bit number
        name = constant_text(lookup(index))
        if name == status.UNKNOWN:
            break
        names.append(name)
    return names


def read_text(function, *arguments, size=256, what):
    """Calls a function that fills a text buffer of size bytes and returns the text."""
    buffer = ctypes.create_string_buffer(size)
    status.check(function(*arguments, buffer, size), what)
    return rec.text_of(buffer.raw)


def checked_int(value, lowest, highest, what):
    """value as an int within the C type's range: ctypes would otherwise wrap it silently."""
    number = int(value)
    if number != value or not lowest <= number <= highest:
        raise ValueError("%s must be a whole number from %d to %d, not %r" % (what, lowest, highest, value))
    return number
