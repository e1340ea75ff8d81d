// The chip feature calls: each checks its arguments, hands values and buffers to one entry point
// in the form that entry point takes, judges the result and copies results out.
#include <cstring>

#include "kvt_comm.h"
#include "tp7704/rtice_calls.h"
#include "tp7704/rtice_timing.h"

using namespace kvt::rtice;

namespace {

// Both bounds have the type the gain entry points take, so a checked gain reaches the SDK without
// conversion.
constexpr int16_t gain_min = KVT_TP7704_GAIN_MIN;
constexpr int16_t gain_max = KVT_TP7704_GAIN_MAX;
constexpr int32_t edid_read_size = KVT_TP7704_EDID_READ_SIZE;
// Tables count from 0, so the highest number accepted is one below the slot count.
constexpr uint8_t last_edid_table = KVT_TP7704_EDID_SLOT_COUNT - 1;  // the flash tables that hold EDIDs
constexpr int32_t customer_area_size = KVT_TP7704_CUSTOMER_AREA_SIZE;
// The entry point for this text takes no size, so this constant must match the 128 bytes its
// parameter name in the entry list states.
constexpr std::size_t customer_version_size = 128;

// Both ends are inclusive: gain_min and gain_max themselves are accepted.
bool valid_gain(int16_t gain) { return gain >= gain_min && gain <= gain_max; }

// The texts the SDK writes straight into the caller's buffer: whatever it wrote, the buffer ends
// in a terminator.
kvt_status terminate_text(kvt_status status, char *text, int32_t size) {
    // Needs size of at least 1, which the callers' guard has already ensured. With size 64 the
    // terminator lands in text[63], so a text that fills the buffer loses its last character.
    // After a failure the buffer stays as the SDK left it.
    if (status == KVT_OK) text[size - 1] = '\0';
    return status;
}

// Texts the SDK writes straight into the caller's buffer with its size.
template <Entry E>
kvt_status read_text(kvt_model_handle *handle, char *text, int32_t size) {
    // The guard comes first, so a null buffer or a size of 0 or less never reaches the SDK or the
    // size - 1 index in terminate_text.
    if (const kvt_status s = feature_guard(handle, text != nullptr && size > 0); s != KVT_OK) return s;
    // The SDK call is an argument of terminate_text, so it has finished before the terminator is
    // written and cannot overwrite it.
    return terminate_text(call_status<E>(text, size), text, size);
}

// Texts the SDK writes straight into the caller's buffer with its size and a result length
// word (set to 0, never read).
template <Entry E>
kvt_status read_text_with_length(kvt_model_handle *handle, char *text, int32_t size) {
    if (const kvt_status s = feature_guard(handle, text != nullptr && size > 0); s != KVT_OK) return s;
    // The entry point takes a third pointer for the length, so it gets a real variable; the
    // terminator, not this length, bounds the text.
    int32_t result_len = 0;
    return terminate_text(call_status<E>(text, size, &result_len), text, size);
}

template <Entry E>
kvt_status write_gain(kvt_model_handle *handle, int16_t gain) {
    // A gain outside the range is turned down here and the chip keeps its present setting.
    if (const kvt_status s = feature_guard(handle, valid_gain(gain)); s != KVT_OK) return s;
    return call_status<E>(gain);
}

// The value reads: the entry point fills a local, copied out only on success.
template <Entry E, typename T>
kvt_status read_value(kvt_model_handle *handle, T *out) {
    // T follows from the caller's pointer and must match the entry point's own parameter: int16_t
    // for gains, uint16_t for mixer masks, uint32_t for the EDID mode.
    if (const kvt_status s = feature_guard(handle, out != nullptr); s != KVT_OK) return s;
    T value = 0;
    const kvt_status status = call_status<E>(&value);
    // After a failure the caller's variable keeps its earlier value, even if the SDK wrote
    // something into the local.
    if (status == KVT_OK) *out = value;
    return status;
}

// The mixer source writes: the entry point takes the mask through a pointer.
template <Entry E>
kvt_status write_mask(kvt_model_handle *handle, uint16_t mask) {
    // There is no argument to check: any 16-bit mask is passed on, and the SDK's result decides.
    if (const kvt_status s = feature_guard(handle, true); s != KVT_OK) return s;
    const uint16_t value = mask;
    return call_status<E>(&value);
}

}  // namespace

extern "C" {

kvt_status kvt_tp7704_rtice_get_customer_version(kvt_model_handle *handle, char *text, int32_t size) {
    // The SDK writes without knowing the caller's size, so the text goes through a local first; a
    // caller's buffer of 16 bytes could otherwise be overrun by a text of up to 128.
    if (const kvt_status s = feature_guard(handle, text != nullptr && size > 0); s != KVT_OK) return s;
    char version[customer_version_size + 1] = {};  // one spare byte: the SDK may fill all 128
    const kvt_status status = call_status<Entry::AT2_Get_Customer_Ver_Example>(version);
    if (status != KVT_OK) return status;
    kvt_strncpy(text, version, static_cast<std::size_t>(size));
    return KVT_OK;
}

// This entry point follows the nonzero_ok rule: a result of 0 is the failure, the reverse of the
// UVC and UAC name reads.
kvt_status kvt_tp7704_rtice_get_usb_iproduct(kvt_model_handle *handle, char *text, int32_t size) {
    return read_text<Entry::AT_USB_Get_iProduct>(handle, text, size);
}

kvt_status kvt_tp7704_rtice_get_uvc_name(kvt_model_handle *handle, char *text, int32_t size) {
    return read_text_with_length<Entry::AT_Get_UVC_Name>(handle, text, size);
}

kvt_status kvt_tp7704_rtice_get_uac_name(kvt_model_handle *handle, char *text, int32_t size) {
    return read_text_with_length<Entry::AT_Get_UAC_Name>(handle, text, size);
}

kvt_status kvt_tp7704_rtice_get_uac_out2_name(kvt_model_handle *handle, char *text, int32_t size) {
    return read_text<Entry::AT_UAC_Get_UAC_OUT2_Name>(handle, text, size);
}

kvt_status kvt_tp7704_rtice_get_uac_in_name(kvt_model_handle *handle, char *text, int32_t size) {
    return read_text<Entry::AT_UAC_Get_UAC_IN_Name>(handle, text, size);
}

kvt_status kvt_tp7704_rtice_get_hdmirx_timing(kvt_model_handle *handle, kvt_tp7704_timing_info *timing) {
    // unpack_timing fills the caller's structure as plain bytes, so a change to the structure's
    // size must stop the build.
    static_assert(sizeof(kvt_tp7704_timing_info) == timing_record_size);
    if (const kvt_status s = feature_guard(handle, timing != nullptr); s != KVT_OK) return s;
    uint8_t raw[raw_timing_size] = {};
    const kvt_status status = call_status<Entry::AT_HdmiRX_GetRawTimingInfo>(static_cast<uint8_t *>(raw));
    // The raw record is unpacked only after a successful read; otherwise the caller's structure is
    // left untouched.
    if (status == KVT_OK) unpack_timing(raw, reinterpret_cast<uint8_t *>(timing));
    return status;
}

kvt_status kvt_tp7704_rtice_get_hdmidprx_gain(kvt_model_handle *handle, int16_t *gain) {
    return read_value<Entry::AT_Audio_Get_HdmiDPRX_VolumeGain>(handle, gain);
}

kvt_status kvt_tp7704_rtice_set_hdmidprx_gain(kvt_model_handle *handle, int16_t gain) {
    return write_gain<Entry::AT_Audio_Set_HdmiDPRX_VolumeGain>(handle, gain);
}

kvt_status kvt_tp7704_rtice_get_uac_gain(kvt_model_handle *handle, int16_t *gain) {
    return read_value<Entry::AT_Audio_Get_UAC_VolumeGain>(handle, gain);
}

kvt_status kvt_tp7704_rtice_set_uac_gain(kvt_model_handle *handle, int16_t gain) {
    return write_gain<Entry::AT_Audio_Set_UAC_VolumeGain>(handle, gain);
}

kvt_status kvt_tp7704_rtice_get_i2sout_mixer_src(kvt_model_handle *handle, uint16_t *mask) {
    return read_value<Entry::AT_Audio_Get_I2SOut_MixerSource>(handle, mask);
}

kvt_status kvt_tp7704_rtice_set_i2sout_mixer_src(kvt_model_handle *handle, uint16_t mask) {
    return write_mask<Entry::AT_Audio_Set_I2SOut_MixerSource>(handle, mask);
}

kvt_status kvt_tp7704_rtice_get_uacout2_mixer_src(kvt_model_handle *handle, uint16_t *mask) {
    return read_value<Entry::AT_Audio_Get_UacOut2_MixerSource>(handle, mask);
}

kvt_status kvt_tp7704_rtice_set_uacout2_mixer_src(kvt_model_handle *handle, uint16_t mask) {
    return write_mask<Entry::AT_Audio_Set_UacOut2_MixerSource>(handle, mask);
}

kvt_status kvt_tp7704_rtice_get_edid_mode(kvt_model_handle *handle, uint32_t *mode) {
    return read_value<Entry::AT_EDID_Get_EDID_mode>(handle, mode);
}

kvt_status kvt_tp7704_rtice_set_edid_mode(kvt_model_handle *handle, uint32_t mode) {
    if (const kvt_status s = feature_guard(handle, true); s != KVT_OK) return s;
    return call_status<Entry::AT_EDID_Set_EDID_mode>(mode);
}

// Does the work of read_value by hand, because this entry point takes the selector ahead of the
// output pointer.
kvt_status kvt_tp7704_rtice_get_color_range(kvt_model_handle *handle, uint8_t selector, uint8_t *range) {
    if (const kvt_status s = feature_guard(handle, range != nullptr); s != KVT_OK) return s;
    uint8_t value = 0;
    const kvt_status status = call_status<Entry::AT_Get_ColorRange>(selector, &value);
    if (status == KVT_OK) *range = value;
    return status;
}

kvt_status kvt_tp7704_rtice_set_color_range(kvt_model_handle *handle, uint8_t range) {
    if (const kvt_status s = feature_guard(handle, true); s != KVT_OK) return s;
    // The chip keeps the range per selector; both selectors get the same range.
    RticeColorRangeCmd cmd{0, range};
    // Selector 0 is written first, and a failure ends the call before selector 1 is tried. If only
    // the second write fails, selector 0 already has the new range.
    const kvt_status first = call_status<Entry::AT_Set_ColorRange>(cmd);
    if (first != KVT_OK) return first;
    // The record is passed by value, so it can be reused: a range of 2 is sent as {0, 2} and then
    // {1, 2}.
    cmd.selector = 1;
    return call_status<Entry::AT_Set_ColorRange>(cmd);
}

kvt_status kvt_tp7704_rtice_get_edid_ddc_rx(kvt_model_handle *handle, uint8_t *edid, int32_t size) {
    if (const kvt_status s = feature_guard(handle, edid != nullptr && size >= edid_read_size); s != KVT_OK) {
        return s;
    }
    // A larger buffer is accepted, but just edid_read_size bytes are requested. The SDK writes
    // straight into the caller's buffer, so after a failure its contents are not to be relied on.
    return call_status<Entry::AT_EDID_DDC_Get_RX_table>(edid_read_size, edid);
}

kvt_status kvt_tp7704_rtice_set_edid_ddc_rx(kvt_model_handle *handle, const uint8_t *edid, int32_t size) {
    if (const kvt_status s = feature_guard(handle, edid != nullptr && valid_edid_size(size)); s != KVT_OK) {
        return s;
    }
    // Unlike the read, the write passes the caller's own size, once valid_edid_size has accepted
    // it. The DDC entry points take the size before the data.
    return call_status<Entry::AT_EDID_DDC_Set_RX_table>(size, edid);
}

kvt_status kvt_tp7704_rtice_get_edid_flash_table(kvt_model_handle *handle, uint8_t table, uint8_t *edid, int32_t size) {
    // The table number is checked along with the buffer, so a number above last_edid_table is
    // refused before the flash is accessed.
    const bool valid = table <= last_edid_table && edid != nullptr && size >= edid_read_size;
    if (const kvt_status s = feature_guard(handle, valid); s != KVT_OK) return s;
    // The flash entry points take table, data, size, while the DDC ones put the size first.
    return call_status<Entry::AT_EDID_Flash_Get_table>(table, edid, edid_read_size);
}

kvt_status kvt_tp7704_rtice_set_edid_flash_table(kvt_model_handle *handle, uint8_t table, const uint8_t *edid,
                                                 int32_t size) {
    const bool valid = table <= last_edid_table && edid != nullptr && valid_edid_size(size);
    if (const kvt_status s = feature_guard(handle, valid); s != KVT_OK) return s;
    return call_status<Entry::AT_EDID_Flash_Set_table>(table, edid, size);
}

kvt_status kvt_tp7704_rtice_get_edid_flash_default(kvt_model_handle *handle, uint8_t *table) {
    if (const kvt_status s = feature_guard(handle, table != nullptr); s != KVT_OK) return s;
    // The SDK writes the table number directly into the caller's variable, without the local copy
    // read_value uses.
    return call_status<Entry::AT_EDID_Flash_Get_Default_table>(table);
}

kvt_status kvt_tp7704_rtice_set_edid_flash_default(kvt_model_handle *handle, uint8_t table) {
    if (const kvt_status s = feature_guard(handle, true); s != KVT_OK) return s;
    return call_status<Entry::AT_EDID_Flash_Set_Default_table>(table);
}

kvt_status kvt_tp7704_rtice_get_customer_proprietary(kvt_model_handle *handle, uint8_t *area, int32_t size) {
    // The entry point takes no size, so this check alone ensures that the buffer can hold the
    // whole area; a larger one is fine.
    if (const kvt_status s = feature_guard(handle, area != nullptr && size >= customer_area_size); s != KVT_OK) {
        return s;
    }
    return call_status<Entry::AT_Flash_Get_CustomerProprietary>(area);
}

kvt_status kvt_tp7704_rtice_set_customer_proprietary(kvt_model_handle *handle, const uint8_t *area, int32_t size) {
    // The size must match exactly, unlike in the read: the entry point cannot be told a length, so
    // a shorter buffer would be read past its end and the rest of a longer one would be dropped
    // silently.
    if (const kvt_status s = feature_guard(handle, area != nullptr && size == customer_area_size); s != KVT_OK) {
        return s;
    }
    return call_status<Entry::AT_Flash_Set_CustomerProprietary>(area);
}

kvt_status kvt_tp7704_rtice_restore_to_default(kvt_model_handle *handle) {
    if (const kvt_status s = feature_guard(handle, true); s != KVT_OK) return s;
    return call_status<Entry::AT_RestoreToDefault>();
}

}  // extern "C"
