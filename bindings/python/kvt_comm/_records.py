"""The library's fixed-size records as ctypes structures, member for member as the public header
declares them (the tests compare every size and offset with the header's own)."""
import ctypes

c_char = ctypes.c_char
u8, u16, u32 = ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32
i32 = ctypes.c_int32


class DeviceInfo(ctypes.Structure):
    """kvt_device_info: one attached USB device."""
    _fields_ = [
        ("name", c_char * 256),
        ("serial_number", c_char * 64),
        ("usb_serial", c_char * 64),
        ("manufacturer", c_char * 128),
        ("product", c_char * 128),
        ("reserved1", u8 * 26),
        ("vendor_id", u16),
        ("product_id", u16),
        ("bus_number", u8),
        ("device_address", u8),
        ("reserved2", u8 * 2),
    ]


class ModelEntry(ctypes.Structure):
    """kvt_model_entry: one recognised device of a scan."""
    _fields_ = [
        ("info", DeviceInfo),
        ("reserved", u8 * 2),
        ("model_type", i32),
        ("product_name", c_char * 64),
    ]


class VersionInfo(ctypes.Structure):
    """kvt_version_info: the parsed firmware versions."""
    _fields_ = [
        ("version", (c_char * 16) * 5),
        ("extra", u8 * 2),
        ("controllable", u8),
    ]


class CodecParsed(ctypes.Structure):
    """kvt_tp7704_codec_parsed: the codec state with display texts."""
    _fields_ = [
        ("hp_level", i32),
        ("hp_db", ctypes.c_float),
        ("hp_db_text", c_char * 16),
        ("hp_mute", u8),
        ("reserved", u8 * 3),
        ("line_level", i32),
        ("line_db", ctypes.c_float),
        ("line_db_text", c_char * 16),
        ("line_mute", u8),
        ("mic_gain", u8),
        ("mic_gain_text", c_char * 16),
        ("mic_mute", u8),
        ("mixer_on", u8 * 5),
    ]


class TimingInfo(ctypes.Structure):
    """kvt_tp7704_timing_info: the capture chip's input timing."""
    _fields_ = [
        ("interlaced", u8),
        ("aux_1", u8),
        ("aux_2", u8),
        ("aux_3", u8),
        ("vrr_type", u8),
        ("reserved_5", u8),
        ("aux_6", u16),
        ("aux_8", u16),
        ("v_active", u16),
        ("h_active", u16),
        ("aux_14", u16),
        ("aux_16", u16),
        ("refresh", u16),
        ("aux_20", u16),
        ("hdr_type", u8),
        ("reserved_23", u8),
        ("aux_24", u16),
        ("aux_26", u16),
        ("port_type", u8),
        ("bit_depth", u8),
        ("color_format", u8),
        ("color_range", u8),
        ("aux_32", u8),
        ("aux_33", u8),
        ("hdcp", u8),
        ("reserved_35", u8),
        ("aux_36", u16),
        ("reserved_38", u8 * 2),
        ("aux_40", u32),
        ("aux_44", u32),
    ]


class TimingText(ctypes.Structure):
    """kvt_tp7704_timing_text: the timing as display texts."""
    _fields_ = [
        ("resolution", c_char * 32),
        ("scan", c_char),
        ("refresh", c_char * 16),
        ("color_format", c_char * 16),
        ("bit_depth", c_char * 16),
        ("color_range", c_char * 16),
        ("hdr", c_char * 32),
        ("port", c_char * 16),
        ("hdcp", c_char * 16),
        ("vrr", c_char * 24),
        ("summary", c_char * 128),
    ]


# Each structure with the C type name the header gives it (the layout test uses this table).
C_NAMES = {
    DeviceInfo: "kvt_device_info",
    ModelEntry: "kvt_model_entry",
    VersionInfo: "kvt_version_info",
    CodecParsed: "kvt_tp7704_codec_parsed",
    TimingInfo: "kvt_tp7704_timing_info",
    TimingText: "kvt_tp7704_timing_text",
}


def text_of(raw):
    """A fixed text field's content: the bytes up to the first NUL, as UTF-8."""
    data = bytes(raw)
    return data.split(b"\0", 1)[0].decode("utf-8", "replace")
