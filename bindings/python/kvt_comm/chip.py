"""The capture model's chip, reached through the chip SDK by serial number: its names, input
timing, audio gains and mixer sources, EDID mode and colour range, EDID slots and configuration
data."""
import ctypes
from dataclasses import dataclass

from . import _records as rec
from ._library import checked_int, constant_text, library, names_until_unknown, read_text
from ._resource import Resource
from .constants import (TP7704_CONFIG_DATA_MAX, TP7704_EDID_NAME_SIZE, TP7704_EDID_READ_SIZE, TP7704_EDID_SLOT_AUTO,
                        TP7704_EDID_SLOT_COUNT)
from .status import OK, check


@dataclass(frozen=True)
class Timing:
    """The HDMI input's timing: the chip's numbers and the library's display texts."""
    width: int
    height: int
    interlaced: bool
    refresh_hz: float
    summary: str         # "3840x2160p59.94 YUV420 10bit Limit"
    resolution: str
    refresh: str
    color_format: str
    bit_depth: str
    color_range: str
    hdr: str
    port: str
    hdcp: str
    vrr: str
    record: rec.TimingInfo  # every value the chip reported


@dataclass(frozen=True)
class EdidMode:
    name: str            # the user's mode: "Auto", "Bypass", "Pre-saved"
    chip_mode: int
    chip_name: str       # the chip's own mode name


@dataclass(frozen=True)
class ColorRange:
    value: int
    name: str            # the range as read back
    set_as: str          # the name of the same number when it is set


@dataclass(frozen=True)
class EdidSlot:
    index: int
    name: str            # None for a free slot
    default: bool


def user_edid_modes():
    """The EDID modes a user chooses from, by index: "Auto", "Bypass", "Pre-saved"."""
    return names_until_unknown(library().kvt_tp7704_edid_mode_ui_name)


def color_range_names():
    """The colour ranges set_color_range takes, by number."""
    return names_until_unknown(library().kvt_tp7704_color_range_set_name)


def mixer_source_text(mask):
    """The names of a mixer source mask's sources, joined with ", " ("ADC, UAC")."""
    buffer = ctypes.create_string_buffer(128)
    library().kvt_tp7704_mixer_src_to_str(checked_int(mask, 0, 0xFFFF, "the mask"), buffer, len(buffer))
    return buffer.value.decode("utf-8", "replace")


def _index_of(choice, names, what):
    """choice as an index into names: an index itself, or a name in any letter case."""
    if isinstance(choice, str):
        folded = [name.casefold() for name in names]
        if choice.casefold() not in folded:
            raise ValueError("%s is one of %s, not %r" % (what, ", ".join(names), choice))
        return folded.index(choice.casefold())
    return checked_int(choice, 0, len(names) - 1, what)


class Chip(Resource):
    """The capture chip of the product with this serial number. The chip SDK drives one chip at
    a time, so a process has at most one Chip open; close it (or leave its with block) before
    opening another."""

    _open_serial = None  # the serial number of the Chip open in this process

    def __init__(self, serial):
        lib = library()
        if Chip._open_serial is not None:
            raise RuntimeError("the chip of %s is open; close it before opening %s" % (Chip._open_serial, serial))
        model = ctypes.c_void_p()
        check(lib.kvt_model_create_sn_handle(serial.encode("utf-8"), ctypes.byref(model)),
              "cannot reach the chip of %s" % serial)
        status = lib.kvt_tp7704_rtice_open(model)
        if status != OK:
            lib.kvt_model_destroy(model)
            check(status, "cannot reach the chip of %s" % serial)
        self.serial = serial
        self._model = model
        Chip._open_serial = serial

        def release():
            lib.kvt_tp7704_rtice_close(model)
            lib.kvt_model_destroy(model)
            Chip._open_serial = None
        self._hold(release)

    def __repr__(self):
        return "<kvt_comm.Chip %s%s>" % (self.serial, " closed" if self.closed else "")

    def _call(self, function, *arguments, what):
        self._require_open()
        check(function(self._model, *arguments), "cannot %s of %s" % (what, self.serial))

    def _read(self, function, value_type, what):
        value = value_type()
        self._call(function, ctypes.byref(value), what=what)
        return value.value

    def _text(self, function, what):
        self._require_open()
        return read_text(function, self._model, what="cannot read the %s of %s" % (what, self.serial))

    # Names the chip gives the product on USB.
    def customer_version(self):
        return self._text(library().kvt_tp7704_rtice_get_customer_version, "customer version")

    def usb_product(self):
        return self._text(library().kvt_tp7704_rtice_get_usb_iproduct, "USB product string")

    def uvc_name(self):
        return self._text(library().kvt_tp7704_rtice_get_uvc_name, "video function name")

    def uac_name(self):
        return self._text(library().kvt_tp7704_rtice_get_uac_name, "audio function name")

    def uac_out2_name(self):
        return self._text(library().kvt_tp7704_rtice_get_uac_out2_name, "second audio output name")

    def uac_in_name(self):
        return self._text(library().kvt_tp7704_rtice_get_uac_in_name, "audio input name")

    # The HDMI input.
    def timing(self):
        lib = library()
        record, text = rec.TimingInfo(), rec.TimingText()
        self._call(lib.kvt_tp7704_rtice_get_hdmirx_timing, ctypes.byref(record), what="read the input timing")
        check(lib.kvt_tp7704_format_timing(ctypes.byref(record), ctypes.byref(text)), "cannot format the timing")
        return Timing(width=record.h_active, height=record.v_active, interlaced=record.interlaced != 0,
                      refresh_hz=record.refresh / 100.0, summary=rec.text_of(text.summary),
                      resolution=rec.text_of(text.resolution), refresh=rec.text_of(text.refresh),
                      color_format=rec.text_of(text.color_format), bit_depth=rec.text_of(text.bit_depth),
                      color_range=rec.text_of(text.color_range), hdr=rec.text_of(text.hdr),
                      port=rec.text_of(text.port), hdcp=rec.text_of(text.hdcp), vrr=rec.text_of(text.vrr),
                      record=record)

    # Audio gains (constants.TP7704_GAIN_MIN to _MAX) and mixer source masks (see mixer_source_text).
    def hdmi_gain(self):
        return self._read(library().kvt_tp7704_rtice_get_hdmidprx_gain, ctypes.c_int16, "read the HDMI gain")

    def set_hdmi_gain(self, gain):
        self._call(library().kvt_tp7704_rtice_set_hdmidprx_gain, checked_int(gain, -0x8000, 0x7FFF, "the gain"),
                   what="set the HDMI gain")

    def uac_gain(self):
        return self._read(library().kvt_tp7704_rtice_get_uac_gain, ctypes.c_int16, "read the USB audio gain")

    def set_uac_gain(self, gain):
        self._call(library().kvt_tp7704_rtice_set_uac_gain, checked_int(gain, -0x8000, 0x7FFF, "the gain"),
                   what="set the USB audio gain")

    def i2s_out_mixer(self):
        return self._read(library().kvt_tp7704_rtice_get_i2sout_mixer_src, ctypes.c_uint16, "read the I2S mixer")

    def set_i2s_out_mixer(self, mask):
        self._call(library().kvt_tp7704_rtice_set_i2sout_mixer_src, checked_int(mask, 0, 0xFFFF, "the mask"),
                   what="set the I2S mixer")

    def uac_out2_mixer(self):
        return self._read(library().kvt_tp7704_rtice_get_uacout2_mixer_src, ctypes.c_uint16,
                          "read the second USB audio mixer")

    def set_uac_out2_mixer(self, mask):
        self._call(library().kvt_tp7704_rtice_set_uacout2_mixer_src, checked_int(mask, 0, 0xFFFF, "the mask"),
                   what="set the second USB audio mixer")

    # EDID mode and colour range.
    def edid_mode(self):
        lib = library()
        mode = self._read(lib.kvt_tp7704_rtice_get_edid_mode, ctypes.c_uint32, "read the EDID mode")
        return EdidMode(name=constant_text(lib.kvt_tp7704_edid_mode_ui_name(lib.kvt_tp7704_edid_mode_rtice_to_ui(mode))),
                        chip_mode=mode, chip_name=constant_text(lib.kvt_tp7704_edid_mode_name(mode)))

    def set_edid_mode(self, mode):
        """mode: a user mode's name ("Auto", "Bypass", "Pre-saved") or index."""
        lib = library()
        user_mode = _index_of(mode, user_edid_modes(), "the EDID mode")
        self._call(lib.kvt_tp7704_rtice_set_edid_mode, lib.kvt_tp7704_edid_mode_ui_to_rtice(user_mode),
                   what="set the EDID mode")

    def color_range(self, selector=0):
        """The colour range of a selector (0 or 1; set_color_range sets both)."""
        lib = library()
        range_value = ctypes.c_uint8()
        self._call(lib.kvt_tp7704_rtice_get_color_range, checked_int(selector, 0, 255, "the selector"),
                   ctypes.byref(range_value), what="read the colour range")
        value = range_value.value
        return ColorRange(value=value, name=constant_text(lib.kvt_tp7704_color_range_get_name(value)),
                          set_as=constant_text(lib.kvt_tp7704_color_range_set_name(value)))

    def set_color_range(self, color_range):
        """color_range: a name from color_range_names() ("FULL") or its number."""
        value = _index_of(color_range, color_range_names(), "the colour range")
        self._call(library().kvt_tp7704_rtice_set_color_range, value, what="set the colour range")

    # EDIDs in the chip's flash slots and on its HDMI receiver.
    def edid_slots(self):
        lib = library()
        names = ctypes.create_string_buffer(TP7704_EDID_SLOT_COUNT * TP7704_EDID_NAME_SIZE)
        self._call(lib.kvt_tp7704_rtice_get_edid_flash_name_list, names, what="read the EDID slot names")
        default = self.default_edid_slot()
        slots = []
        for index in range(TP7704_EDID_SLOT_COUNT):
            name = rec.text_of(names.raw[index * TP7704_EDID_NAME_SIZE:(index + 1) * TP7704_EDID_NAME_SIZE])
            slots.append(EdidSlot(index=index, name=name or None, default=index == default))
        return slots

    def default_edid_slot(self):
        return self._read(library().kvt_tp7704_rtice_get_edid_flash_default, ctypes.c_uint8,
                          "read the default EDID slot")

    def set_default_edid_slot(self, slot):
        self._call(library().kvt_tp7704_rtice_set_edid_flash_default,
                   checked_int(slot, 0, TP7704_EDID_SLOT_COUNT - 1, "the slot"), what="set the default EDID slot")

    def import_edid(self, edid, name=None, slot=None):
        """Writes an EDID (128, 256, 384 or 512 bytes) into a slot and names it (at most 31
        bytes); slot None takes the first free one of 1 to 5. Returns the slot written."""
        edid = bytes(edid)
        slot_number = TP7704_EDID_SLOT_AUTO if slot is None else checked_int(slot, 0, TP7704_EDID_SLOT_COUNT - 1, "the slot")
        encoded = None if name is None else name.encode("utf-8")
        if encoded is not None and len(encoded) >= TP7704_EDID_NAME_SIZE:
            raise ValueError("an EDID slot name has at most %d bytes; %r has %d"
                             % (TP7704_EDID_NAME_SIZE - 1, name, len(encoded)))
        chosen = ctypes.c_uint8()
        self._call(library().kvt_tp7704_rtice_import_edid_flash, slot_number, encoded, edid, len(edid),
                   ctypes.byref(chosen), what="import an EDID")
        return chosen.value

    def export_edid(self, slot):
        """The EDID in a slot, as long as its extension count says."""
        buffer = ctypes.create_string_buffer(TP7704_EDID_READ_SIZE)
        length = ctypes.c_uint32()
        self._call(library().kvt_tp7704_rtice_export_edid_flash, checked_int(slot, 0, 255, "the slot"), buffer,
                   len(buffer), ctypes.byref(length), what="export EDID slot %s" % slot)
        return buffer.raw[:length.value]

    def receiver_edid(self):
        """The 512-byte EDID table the chip's HDMI receiver presents."""
        buffer = ctypes.create_string_buffer(TP7704_EDID_READ_SIZE)
        self._call(library().kvt_tp7704_rtice_get_edid_ddc_rx, buffer, len(buffer), what="read the receiver's EDID")
        return buffer.raw

    # Configuration data in the chip's flash, and the chip's factory defaults.
    def config_data(self):
        """(data, version): the configuration bytes kept in the chip's flash and their version."""
        buffer = ctypes.create_string_buffer(TP7704_CONFIG_DATA_MAX)
        length, version = ctypes.c_uint32(), ctypes.c_uint16()
        self._call(library().kvt_tp7704_rtice_get_config_data, buffer, len(buffer), ctypes.byref(length),
                   ctypes.byref(version), what="read the configuration data")
        return buffer.raw[:min(length.value, TP7704_CONFIG_DATA_MAX)], version.value

    def set_config_data(self, data):
        data = bytes(data)
        self._call(library().kvt_tp7704_rtice_set_config_data, data, len(data), what="write the configuration data")

    def restore_defaults(self):
        """Returns the chip (not the codec) to its factory defaults."""
        self._call(library().kvt_tp7704_rtice_restore_to_default, what="restore the defaults")
