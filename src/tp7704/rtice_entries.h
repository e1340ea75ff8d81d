// The chip SDK's entry points: name, whether the library cannot work without it, and the form in
// which it is called. One list serves the loader (resolution order), the typed calls of the
// feature operations and the emulated SDK that the tests load, so the three cannot drift apart.
//
// X(name, core, result, parameter list)
#pragma once

#include <cstdint>

// The record AT_Set_ColorRange takes by value: which of the chip's range settings, and the range.
struct RticeColorRangeCmd {
    uint8_t selector;
    uint8_t range;
};
static_assert(sizeof(RticeColorRangeCmd) == 2);

#define KVT_RTICE_ENTRY_POINTS(X)                                                          \
    X(initialize, true, int32_t, (void))                                                   \
    X(uninitialize, false, int32_t, (void))                                                \
    X(setPort, true, int32_t, (uint8_t kind, const char *serial))                          \
    X(openPort, true, int32_t, (void))                                                     \
    X(closePort, false, int32_t, (void))                                                   \
    X(AT2_Get_Customer_Ver_Example, false, int32_t, (char *text128))                       \
    X(AT_USB_Get_iProduct, false, int32_t, (char *text, int32_t size))                     \
    X(AT_Get_UVC_Name, false, int32_t, (char *text, int32_t size, int32_t *result_len))    \
    X(AT_Get_UAC_Name, false, int32_t, (char *text, int32_t size, int32_t *result_len))    \
    X(AT_UAC_Get_UAC_OUT2_Name, false, int32_t, (char *text, int32_t size))                \
    X(AT_UAC_Get_UAC_IN_Name, false, int32_t, (char *text, int32_t size))                  \
    X(AT_HdmiRX_GetRawTimingInfo, false, int32_t, (uint8_t *raw40))                        \
    X(AT_Audio_Get_HdmiDPRX_VolumeGain, false, int32_t, (int16_t *gain))                   \
    X(AT_Audio_Set_HdmiDPRX_VolumeGain, false, int32_t, (int16_t gain))                    \
    X(AT_Audio_Get_UAC_VolumeGain, false, int32_t, (int16_t *gain))                        \
    X(AT_Audio_Set_UAC_VolumeGain, false, int32_t, (int16_t gain))                         \
    X(AT_Audio_Get_I2SOut_MixerSource, false, int32_t, (uint16_t *mask))                   \
    X(AT_Audio_Set_I2SOut_MixerSource, false, int32_t, (const uint16_t *mask))             \
    X(AT_Audio_Get_UacOut2_MixerSource, false, int32_t, (uint16_t *mask))                  \
    X(AT_Audio_Set_UacOut2_MixerSource, false, int32_t, (const uint16_t *mask))            \
    X(AT_EDID_Get_EDID_mode, false, int32_t, (uint32_t *mode))                             \
    X(AT_EDID_Set_EDID_mode, false, int32_t, (uint32_t mode))                              \
    X(AT_Get_ColorRange, false, int32_t, (uint8_t selector, uint8_t *range))               \
    X(AT_Set_ColorRange, false, int32_t, (RticeColorRangeCmd cmd))                         \
    X(AT_EDID_DDC_Get_RX_table, false, int32_t, (int32_t size, uint8_t *edid))             \
    X(AT_EDID_DDC_Set_RX_table, false, int32_t, (int32_t size, const uint8_t *edid))       \
    X(AT_EDID_Flash_Get_table, false, int32_t, (uint8_t table, uint8_t *data, int32_t size)) \
    X(AT_EDID_Flash_Set_table, false, int32_t,                                             \
      (uint8_t table, const uint8_t *data, int32_t size))                                  \
    X(AT_EDID_Flash_Get_Default_table, false, int32_t, (uint8_t *table))                   \
    X(AT_EDID_Flash_Set_Default_table, false, int32_t, (uint8_t table))                    \
    X(AT_Flash_Get_CustomerProprietary, false, int32_t, (uint8_t *area32))                 \
    X(AT_Flash_Set_CustomerProprietary, false, int32_t, (const uint8_t *area32))           \
    X(AT_RestoreToDefault, false, int32_t, (void))
