"""The capture chip through the emulated chip SDK: settings, timing, EDID slots, configuration."""
import pytest

import kvt_comm
from conftest import sample_edid
from kvt_comm.constants import (TP7704_CONFIG_DATA_MAX, TP7704_EDID_NAME_SIZE, TP7704_EDID_READ_SIZE,
                                TP7704_EDID_SLOT_COUNT, TP7704_GAIN_MAX)


@pytest.fixture(scope="module")
def open_chip(capture_serial):
    # One open for the module: each open waits for the chip SDK's port to settle.
    with kvt_comm.Chip(capture_serial) as opened:
        yield opened


@pytest.fixture
def chip(open_chip):
    open_chip.restore_defaults()
    yield open_chip
    open_chip.restore_defaults()


def test_names_and_timing(chip):
    assert chip.customer_version() and chip.usb_product() and chip.uvc_name()
    for name in (chip.uac_name(), chip.uac_out2_name(), chip.uac_in_name()):
        assert isinstance(name, str)
    timing = chip.timing()
    assert timing.resolution == "%dx%d" % (timing.width, timing.height)
    assert timing.summary.startswith(timing.resolution + ("i" if timing.interlaced else "p") + timing.refresh)
    assert timing.refresh_hz == timing.record.refresh / 100


def test_settings_read_back_as_set(chip):
    chip.set_hdmi_gain(-12)
    chip.set_uac_gain(TP7704_GAIN_MAX)
    chip.set_i2s_out_mixer(0x0005)
    chip.set_uac_out2_mixer(0x0008)
    chip.set_edid_mode("pre-saved")
    chip.set_color_range("FULL")
    assert (chip.hdmi_gain(), chip.uac_gain()) == (-12, TP7704_GAIN_MAX)
    assert kvt_comm.mixer_source_text(chip.i2s_out_mixer()) == "ADC, SPDIF"
    assert chip.uac_out2_mixer() == 0x0008
    assert chip.edid_mode().name == "Pre-saved"
    color_range = chip.color_range(0)
    assert color_range.set_as == "FULL" and chip.color_range(1) == color_range
    chip.set_edid_mode(1)
    assert chip.edid_mode().name == kvt_comm.user_edid_modes()[1]


def test_the_library_s_refusal_is_raised(chip):
    with pytest.raises(kvt_comm.KvtError) as raised:
        chip.set_hdmi_gain(TP7704_GAIN_MAX + 1)
    assert raised.value.name == "KVT_ERR_INVALID_PARAM"
    with pytest.raises(ValueError):
        chip.set_edid_mode("Sideways")
    with pytest.raises(ValueError):
        chip.set_hdmi_gain(40000)  # outside int16: would wrap to a valid negative gain


def test_edid_import_export_and_default_slot(chip):
    first_free = next(slot.index for slot in chip.edid_slots() if slot.name is None and slot.index > 0)
    edid = sample_edid("Monitor A", blocks=2)
    slot = chip.import_edid(edid, name="Monitor A")
    assert slot == first_free
    assert chip.export_edid(slot) == edid
    assert chip.import_edid(sample_edid("Monitor B"), name="Monitor B", slot=5) == 5
    chip.set_default_edid_slot(slot)
    slots = {s.index: s for s in chip.edid_slots()}
    assert (slots[slot].name, slots[slot].default) == ("Monitor A", True)
    assert slots[5].name == "Monitor B" and not slots[5].default
    assert len(chip.receiver_edid()) == TP7704_EDID_READ_SIZE
    with pytest.raises(ValueError):
        chip.import_edid(edid, name="n" * TP7704_EDID_NAME_SIZE)


def test_every_slot_named_gives_no_free_slot(chip):
    for slot in range(1, TP7704_EDID_SLOT_COUNT):
        chip.import_edid(sample_edid("Fill %d" % slot), name="Fill %d" % slot, slot=slot)
    with pytest.raises(kvt_comm.KvtError) as raised:
        chip.import_edid(sample_edid("One more"), name="One more")
    assert raised.value.name == "KVT_ERR_NO_FREE_SLOT"


def test_configuration_data(chip):
    chip.set_config_data(b"\x01\x02\x03")
    data, _version = chip.config_data()
    assert data[:3] == b"\x01\x02\x03" and len(data) == TP7704_CONFIG_DATA_MAX
