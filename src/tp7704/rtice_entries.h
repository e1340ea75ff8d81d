// The chip SDK's entry points: name, whether the library cannot work without it, which results
// count as success, and the form in which it is called. One list serves the loader (resolution
// order) and the typed calls of the connection and feature operations. The emulated SDK states
// the same interface on its own; a test has the compiler compare the two.
//
// X(name, core, success rule, result, parameter list)
//   success rule: zero_ok (0 is success, anything else a failure), nonzero_ok (the reverse), or
//   ignored (the result is never examined)
#pragma once

#include <cstdint>

// The record AT_Set_ColorRange takes by value: which of the chip's range settings, and the range.
struct RticeColorRangeCmd {
    uint8_t selector;
    uint8_t range;
};
static_assert(sizeof(RticeColorRangeCmd) == 2);

// clang-format off
#define KVT_RTICE_ENTRY_POINTS(X)                                                                           \
                                                                                                            \
    X(initialize, true, zero_ok, int32_t, (void))                                                           \
    X(uninitialize, false, ignored, int32_t, (void))                                                        \
    X(setPort, true, zero_ok, int32_t, (uint8_t kind, const char *serial))                                  \
    X(openPort, true, zero_ok, int32_t, (void))                                                             \
    X(closePort, false, ignored, int32_t, (void))                                                           \
    X(AT2_Get_Customer_Ver_Example, false, zero_ok, int32_t, (char *text128))                               \
    X(AT_USB_Get_iProduct, false, nonzero_ok, int32_t, (char *text, int32_t size))                          \
    X(AT_Get_UVC_Name, false, zero_ok, int32_t, (char *text, int32_t size, int32_t *result_len))            \
    X(AT_Get_UAC_Name, false, zero_ok, int32_t, (char *text, int32_t size, int32_t *result_len))            \
    X(AT_UAC_Get_UAC_OUT2_Name, false, nonzero_ok, int32_t, (char *text, int32_t size))                     \
    X(AT_UAC_Get_UAC_IN_Name, false, nonzero_ok, int32_t, (char *text, int32_t size))                       \
    X(AT_HdmiRX_GetRawTimingInfo, false, zero_ok, int32_t, (uint8_t *raw40))                                \
    X(AT_Audio_Get_HdmiDPRX_VolumeGain, false, zero_ok, int32_t, (int16_t *gain))                           \
    X(AT_Audio_Set_HdmiDPRX_VolumeGain, false, zero_ok, int32_t, (int16_t gain))                            \
    X(AT_Audio_Get_UAC_VolumeGain, false, zero_ok, int32_t, (int16_t *gain))                                \
    X(AT_Audio_Set_UAC_VolumeGain, false, zero_ok, int32_t, (int16_t gain))                                 \
    X(AT_Audio_Get_I2SOut_MixerSource, false, zero_ok, int32_t, (uint16_t *mask))                           \
    X(AT_Audio_Set_I2SOut_MixerSource, false, zero_ok, int32_t, (const uint16_t *mask))                     \
    X(AT_Audio_Get_UacOut2_MixerSource, false, zero_ok, int32_t, (uint16_t *mask))                          \
    X(AT_Audio_Set_UacOut2_MixerSource, false, zero_ok, int32_t, (const uint16_t *mask))                    \
    X(AT_EDID_Get_EDID_mode, false, zero_ok, int32_t, (uint32_t *mode))                                     \
    X(AT_EDID_Set_EDID_mode, false, zero_ok, int32_t, (uint32_t mode))                                      \
    X(AT_Get_ColorRange, false, zero_ok, int32_t, (uint8_t selector, uint8_t *range))                       \
    X(AT_Set_ColorRange, false, zero_ok, int32_t, (RticeColorRangeCmd cmd))                                 \
    X(AT_EDID_DDC_Get_RX_table, false, zero_ok, int32_t, (int32_t size, uint8_t *edid))                     \
    X(AT_EDID_DDC_Set_RX_table, false, zero_ok, int32_t, (int32_t size, const uint8_t *edid))               \
    X(AT_EDID_Flash_Get_table, false, zero_ok, int32_t, (uint8_t table, uint8_t *data, int32_t size))       \
    X(AT_EDID_Flash_Set_table, false, zero_ok, int32_t, (uint8_t table, const uint8_t *data, int32_t size)) \
    X(AT_EDID_Flash_Get_Default_table, false, zero_ok, int32_t, (uint8_t *table))                           \
    X(AT_EDID_Flash_Set_Default_table, false, zero_ok, int32_t, (uint8_t table))                            \
    X(AT_Flash_Get_CustomerProprietary, false, zero_ok, int32_t, (uint8_t *area32))                         \
    X(AT_Flash_Set_CustomerProprietary, false, zero_ok, int32_t, (const uint8_t *area32))                   \
    X(AT_RestoreToDefault, false, zero_ok, int32_t, (void))
// clang-format on
