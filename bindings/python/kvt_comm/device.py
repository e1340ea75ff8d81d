"""A product opened over USB: its firmware versions, its name and, on the capture model, the
audio codec."""
import ctypes
from dataclasses import dataclass

from . import _records as rec
from ._library import checked_int, library, names_until_unknown, read_text
from ._resource import Resource
from .constants import DEVICE_NAME_MAX, FRAME_SIZE
from .products import find
from .status import OK, check

MIXER_INPUTS = len(rec.CodecParsed().mixer_on)


@dataclass(frozen=True)
class Versions:
    firmware: tuple      # the five firmware version texts, "V1.2..." (empty when not reported)
    controllable: bool   # False when the device's control lock is set


@dataclass(frozen=True)
class Output:
    level: int           # volume step: 0 is +12.0 dB, each further step 1.5 dB lower
    db: float
    text: str            # "-6.0dB"
    muted: bool


@dataclass(frozen=True)
class CodecState:
    headphone: Output
    line: Output
    mic_gain: int        # microphone gain index 0 to 7
    mic_gain_text: str   # "Bypass", "+20dB", ...
    mic_muted: bool
    mixer_on: tuple      # five booleans, True for an input that is on


def mic_gain_names():
    """The microphone gain labels by index, as set_mic_gain takes them."""
    return names_until_unknown(library().kvt_tp7704_mic_volume_str)


class Device(Resource):
    """An attached product opened by serial number. Use it in a with block, or close() it."""

    def __init__(self, serial):
        lib = library()
        self.product = find(serial)
        self.serial = self.product.serial
        device, model = ctypes.c_void_p(), ctypes.c_void_p()
        check(lib.kvt_device_open_usb(ctypes.byref(self.product.entry.info), ctypes.byref(device)),
              "cannot open %s" % self.serial)
        status = lib.kvt_model_create(device, ctypes.byref(model))
        if status != OK:
            lib.kvt_device_close(device)
            check(status, "cannot open %s" % self.serial)
        self._device, self._model = device, model

        def release():
            lib.kvt_model_destroy(model)   # the handle first: it wraps the device
            lib.kvt_device_close(device)
        self._hold(release)

    def __repr__(self):
        return "<kvt_comm.Device %s %s%s>" % (self.serial, self.product.model, " closed" if self.closed else "")

    def _lib(self):
        self._require_open()
        return library()

    # Any model: versions and name.
    def versions(self):
        info = rec.VersionInfo()
        check(self._lib().kvt_device_get_info(self._device, ctypes.byref(info)),
              "cannot read the firmware versions of %s" % self.serial)
        return Versions(firmware=tuple(rec.text_of(v) for v in info.version),
                        controllable=info.controllable != 0)

    def name(self):
        return read_text(self._lib().kvt_device_get_name, self._device, size=FRAME_SIZE,
                         what="cannot read the name of %s" % self.serial)

    def set_name(self, name):
        data = name.encode("utf-8")
        if not 1 <= len(data) <= DEVICE_NAME_MAX:
            raise ValueError("a device name has 1 to %d bytes; %r has %d" % (DEVICE_NAME_MAX, name, len(data)))
        check(self._lib().kvt_device_set_name(self._device, data), "cannot rename %s" % self.serial)

    # Capture model: the audio codec.
    def codec(self):
        state = rec.CodecParsed()
        check(self._lib().kvt_tp7704_get_codec_parsed(self._model, ctypes.byref(state)),
              "cannot read the codec state of %s" % self.serial)
        return CodecState(
            headphone=Output(state.hp_level, state.hp_db, rec.text_of(state.hp_db_text), state.hp_mute != 0),
            line=Output(state.line_level, state.line_db, rec.text_of(state.line_db_text), state.line_mute != 0),
            mic_gain=state.mic_gain, mic_gain_text=rec.text_of(state.mic_gain_text),
            mic_muted=state.mic_mute != 0, mixer_on=tuple(bool(on) for on in state.mixer_on))

    def set_headphone_db(self, db):
        """Sets the headphone volume to the step nearest db (+12.0 dB down in 1.5 dB steps)."""
        check(self._lib().kvt_tp7704_set_hp_volume_db(self._model, float(db)),
              "cannot set the headphone volume of %s" % self.serial)

    def set_line_db(self, db):
        check(self._lib().kvt_tp7704_set_line_volume_db(self._model, float(db)),
              "cannot set the line volume of %s" % self.serial)

    def set_mic_gain(self, index):
        """index: 0 to 7, the position in mic_gain_names()."""
        check(self._lib().kvt_tp7704_set_mic_volume(self._model, checked_int(index, 0, 255, "the gain index")),
              "cannot set the microphone gain of %s" % self.serial)

    def set_mute(self, channel, muted):
        """channel: CODEC_CHANNEL_HEADPHONE, CODEC_CHANNEL_LINE or CODEC_CHANNEL_MIC (kvt_comm.constants)."""
        check(self._lib().kvt_tp7704_set_codec_mute(self._model, checked_int(channel, 0, 255, "the channel"),
                                                     1 if muted else 0),
              "cannot change the mute of %s" % self.serial)

    def set_mixer_input(self, index, on):
        """Switches mixer input index (0 to 4) on or off, leaving the others as they are."""
        lib = self._lib()
        bit = 1 << checked_int(index, 0, MIXER_INPUTS - 1, "the mixer input")
        mask, value = ctypes.c_uint8(), ctypes.c_uint8()
        lib.kvt_tp7704_mixer_build_single(bit, 1 if on else 0, ctypes.byref(mask), ctypes.byref(value))
        check(lib.kvt_tp7704_set_codec_mixer(self._model, mask, value), "cannot change the mixer of %s" % self.serial)

    def reset_codec(self):
        """Returns the codec to its factory state."""
        check(self._lib().kvt_tp7704_factory_reset_codec(self._model), "cannot reset the codec of %s" % self.serial)
