"""Products and devices over USB, against the emulated capture device and switcher."""
import pytest

import kvt_comm


def test_scan_lists_the_emulated_products(products):
    by_serial = {p.serial: p for p in products}
    assert set(by_serial) == {"TP7704-000001", "KX3510-000002"}
    capture = by_serial["TP7704-000001"]
    assert capture.is_capture_model and capture.model == kvt_comm.model_name(capture.model_type)
    assert capture.product.startswith("TP7704")
    assert (capture.vendor_id, capture.product_id) == (0x0483, 0x5750)
    assert not by_serial["KX3510-000002"].is_capture_model


@pytest.mark.parametrize("serial_fixture", ["capture_serial", "other_serial"])
def test_versions_and_name_of_any_model(request, serial_fixture):
    serial = request.getfixturevalue(serial_fixture)
    with kvt_comm.Device(serial) as device:
        versions = device.versions()
        assert len(versions.firmware) == 5 and versions.firmware[0].startswith("V")
        assert versions.controllable
        old_name = device.name()
        device.set_name("Renamed ünit")
        assert device.name() == "Renamed ünit"
        device.set_name(old_name)
        assert device.name() == old_name


@pytest.mark.parametrize("name", ["", "x" * 25, "é" * 13])
def test_a_name_of_the_wrong_length_is_refused_before_it_is_sent(capture_serial, name):
    with kvt_comm.Device(capture_serial) as device:
        before = device.name()
        with pytest.raises(ValueError):
            device.set_name(name)
        assert device.name() == before


def test_codec_controls_change_the_device_s_state(capture_serial):
    with kvt_comm.Device(capture_serial) as device:
        device.reset_codec()
        device.set_headphone_db(-6)
        device.set_line_db(3)
        device.set_mic_gain(2)
        device.set_mute(kvt_comm.constants.CODEC_CHANNEL_LINE, True)
        device.set_mixer_input(3, False)
        state = device.codec()
        assert (state.headphone.db, state.headphone.text, state.headphone.muted) == (-6.0, "-6.0dB", False)
        assert (state.line.db, state.line.muted) == (3.0, True)
        assert (state.mic_gain, state.mic_gain_text) == (2, kvt_comm.mic_gain_names()[2])
        assert state.mixer_on == (True, True, True, False, True)
        device.reset_codec()
        assert device.codec().mixer_on == (True,) * 5


OUT_OF_RANGE = {
    "gain index 256 (would wrap to 0)": lambda device: device.set_mic_gain(256),
    "negative gain index": lambda device: device.set_mic_gain(-1),
    "fractional gain index": lambda device: device.set_mic_gain(1.5),
    "mixer input 5": lambda device: device.set_mixer_input(5, False),
    "channel 257 (would wrap to 1)": lambda device: device.set_mute(257, True),
}


@pytest.mark.parametrize("change", OUT_OF_RANGE.values(), ids=OUT_OF_RANGE.keys())
def test_values_outside_the_c_type_are_refused_not_wrapped(capture_serial, change):
    with kvt_comm.Device(capture_serial) as device:
        before = device.codec()
        with pytest.raises(ValueError):
            change(device)
        assert device.codec() == before


def test_the_library_refuses_a_gain_index_it_does_not_know(capture_serial):
    with kvt_comm.Device(capture_serial) as device:
        with pytest.raises(kvt_comm.KvtError) as raised:
            device.set_mic_gain(len(kvt_comm.mic_gain_names()))
        assert raised.value.name == "KVT_ERR_INVALID_PARAM"


def test_leaving_the_with_block_closes_the_device(capture_serial):
    with kvt_comm.Device(capture_serial) as device:
        assert not device.closed
    assert device.closed
    with pytest.raises(ValueError):
        device.versions()
    device.close()  # a second close does nothing
    # The interface was released: the device opens again.
    with kvt_comm.Device(capture_serial) as again:
        assert again.name()
