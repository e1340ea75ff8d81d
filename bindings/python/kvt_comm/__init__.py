"""Python access to kvt_comm, the library that finds, opens and controls the maker's USB video
products: the attached products, a product's versions, name and audio codec, and the capture
chip's settings and EDID slots.

    import kvt_comm
    for product in kvt_comm.scan():
        print(product.serial, product.model)
    with kvt_comm.Device("TP7704-000001") as device:
        device.set_headphone_db(-6)

The shared library is loaded on first use: the file KVT_COMM_LIBRARY names, else
libkvt_comm.so.1 (kvt_comm_x64.dll on Windows) from the system's library search. Every failure
the library reports raises KvtError.
"""
from . import constants
from ._library import LIBRARY_VARIABLE, library
from .chip import Chip, ColorRange, EdidMode, EdidSlot, Timing, color_range_names, mixer_source_text, user_edid_modes
from .device import CodecState, Device, Output, Versions, mic_gain_names
from .products import Product, model_name, scan
from .status import KvtError, status_name, status_text

__version__ = "1.0.0"


def library_version():
    """The version text of the loaded library ("1.0.0")."""
    return library().kvt_comm_get_version_string().decode("ascii")


__all__ = [
    "Chip", "CodecState", "constants", "ColorRange", "Device", "EdidMode", "EdidSlot", "KvtError", "LIBRARY_VARIABLE",
    "Output", "Product", "Timing", "Versions", "color_range_names", "library_version",
    "mic_gain_names", "mixer_source_text", "model_name", "scan", "status_name", "status_text", "user_edid_modes",
]
