"""Constants of the public header, each named as there without the KVT_ prefix (the tests compare
every one with the header)."""

MODEL_TABLE_SIZE = 32           # most products one scan keeps
FRAME_SIZE = 576                # one command frame; no text a device sends is longer
DEVICE_NAME_MAX = 24            # longest user-visible name, in bytes

CODEC_CHANNEL_HEADPHONE = 1
CODEC_CHANNEL_LINE = 2
CODEC_CHANNEL_MIC = 3

TP7704_GAIN_MIN = -72
TP7704_GAIN_MAX = 30
TP7704_EDID_READ_SIZE = 512     # what an EDID slot or the HDMI receiver holds
TP7704_EDID_SLOT_COUNT = 6
TP7704_EDID_NAME_SIZE = 32      # a slot name field: 31 bytes and a NUL
TP7704_EDID_SLOT_AUTO = 255     # import into the first free slot among 1 to 5
TP7704_CONFIG_DATA_MAX = 27
