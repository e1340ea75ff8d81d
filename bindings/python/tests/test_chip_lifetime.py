"""A Chip holds the chip SDK's single port from its open to its close."""
import pytest

import kvt_comm


def test_one_chip_at_a_time(capture_serial):
    with kvt_comm.Chip(capture_serial) as first:
        with pytest.raises(RuntimeError):
            kvt_comm.Chip("KX3510-000002")
        assert first.hdmi_gain() is not None
    assert first.closed
    with pytest.raises(ValueError):
        first.hdmi_gain()
    with kvt_comm.Chip(capture_serial) as second:
        assert second.edid_slots()
