/*
 * The chip SDK's entry points as the chip vendor's SDK exports them, written here for the
 * emulated SDK from the SDK's own interface: every entry point returns a signed 32-bit result.
 * The library states the same interface in its entry-point list; a test has the compiler
 * compare the two, so neither can change a parameter type alone.
 */
#ifndef KVT_RTICE_SDK_INTERFACE_H
#define KVT_RTICE_SDK_INTERFACE_H

#include <stdint.h>

#if defined(_WIN32)
#define EMU_EXPORT __declspec(dllexport)
#else
#define EMU_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What AT_Set_ColorRange takes by value: the selector, then the range, one byte each. */
typedef struct emu_rtice_color_range {
    uint8_t selector;
    uint8_t range;
} emu_rtice_color_range;

EMU_EXPORT int32_t initialize(void);
EMU_EXPORT int32_t uninitialize(void);
/* kind: the port kind (2); serial: the device's serial number text. */
EMU_EXPORT int32_t setPort(uint8_t kind, const char *serial);
EMU_EXPORT int32_t openPort(void);
EMU_EXPORT int32_t closePort(void);
/* text: a 128-byte buffer. */
EMU_EXPORT int32_t AT2_Get_Customer_Ver_Example(char *text);
EMU_EXPORT int32_t AT_USB_Get_iProduct(char *text, int32_t size);
/* result_length: the text's length (out). */
EMU_EXPORT int32_t AT_Get_UVC_Name(char *text, int32_t size, int32_t *result_length);
EMU_EXPORT int32_t AT_Get_UAC_Name(char *text, int32_t size, int32_t *result_length);
EMU_EXPORT int32_t AT_UAC_Get_UAC_OUT2_Name(char *text, int32_t size);
EMU_EXPORT int32_t AT_UAC_Get_UAC_IN_Name(char *text, int32_t size);
/* raw: a 40-byte buffer. */
EMU_EXPORT int32_t AT_HdmiRX_GetRawTimingInfo(uint8_t *raw);
EMU_EXPORT int32_t AT_Audio_Get_HdmiDPRX_VolumeGain(int16_t *gain);
EMU_EXPORT int32_t AT_Audio_Set_HdmiDPRX_VolumeGain(int16_t gain);
EMU_EXPORT int32_t AT_Audio_Get_UAC_VolumeGain(int16_t *gain);
EMU_EXPORT int32_t AT_Audio_Set_UAC_VolumeGain(int16_t gain);
EMU_EXPORT int32_t AT_Audio_Get_I2SOut_MixerSource(uint16_t *mask);
EMU_EXPORT int32_t AT_Audio_Set_I2SOut_MixerSource(const uint16_t *mask);
EMU_EXPORT int32_t AT_Audio_Get_UacOut2_MixerSource(uint16_t *mask);
EMU_EXPORT int32_t AT_Audio_Set_UacOut2_MixerSource(const uint16_t *mask);
EMU_EXPORT int32_t AT_EDID_Get_EDID_mode(uint32_t *mode);
EMU_EXPORT int32_t AT_EDID_Set_EDID_mode(uint32_t mode);
EMU_EXPORT int32_t AT_Get_ColorRange(uint8_t selector, uint8_t *range);
EMU_EXPORT int32_t AT_Set_ColorRange(emu_rtice_color_range setting);
EMU_EXPORT int32_t AT_EDID_DDC_Get_RX_table(int32_t size, uint8_t *edid);
EMU_EXPORT int32_t AT_EDID_DDC_Set_RX_table(int32_t size, const uint8_t *edid);
/* table: 0 to 6. */
EMU_EXPORT int32_t AT_EDID_Flash_Get_table(uint8_t table, uint8_t *data, int32_t size);
EMU_EXPORT int32_t AT_EDID_Flash_Set_table(uint8_t table, const uint8_t *data, int32_t size);
EMU_EXPORT int32_t AT_EDID_Flash_Get_Default_table(uint8_t *table);
EMU_EXPORT int32_t AT_EDID_Flash_Set_Default_table(uint8_t table);
/* area: a 32-byte buffer. */
EMU_EXPORT int32_t AT_Flash_Get_CustomerProprietary(uint8_t *area);
EMU_EXPORT int32_t AT_Flash_Set_CustomerProprietary(const uint8_t *area);
EMU_EXPORT int32_t AT_RestoreToDefault(void);

#ifdef __cplusplus
}
#endif

#endif /* KVT_RTICE_SDK_INTERFACE_H */
