// Device access layer: the maker's devices found through HID enumeration, opened and moved through
// the USB transport, and the three device-level commands (information, name, rename) with a
// last-error text that tells the host which step failed.
#include <cstring>

#include "kvt_comm.h"
#include "usb/device_layer.h"

namespace {

bool g_initialised = false;
// Holds the longest message (40 characters) and its terminator.
char g_last_error[48] = "";

void set_last_error(const char *message) { kvt_strncpy(g_last_error, message, sizeof g_last_error); }

// The texts of one command exchange's failing steps.
struct ExchangeMessages {
    const char *pack;
    const char *send;
    const char *receive;
    const char *parse;
};

constexpr ExchangeMessages info_messages = {
    "Failed to pack query device info command", "Failed to send query device info command",
    "Failed to receive device info response", "Failed to parse device info response"};
constexpr ExchangeMessages name_messages = {
    "Failed to pack get device name command", "Failed to send get device name command",
    "Failed to receive device name response", "Failed to parse device name response"};

// One query exchange: packs the command, sends it, reads the answer into a frame-sized buffer and
// hands the received bytes to the parser. Names the failing step in the last-error text.
template <typename Pack, typename Parse>
kvt_status run_query(kvt_usb_device *dev, Pack pack, Parse parse, const ExchangeMessages &text) {
    uint8_t send_buf[KVT_FRAME_SIZE];
    uint32_t send_len = 0;
    kvt_status status = pack(send_buf, &send_len);
    if (status != KVT_OK) {
        set_last_error(text.pack);
        return status;
    }
    status = kvt_usb_device_send(dev, send_buf, static_cast<int32_t>(send_len), KVT_DEVICE_TIMEOUT_MS);
    if (status != KVT_OK) {
        set_last_error(text.send);
        return status;
    }
    uint8_t recv_buf[KVT_FRAME_SIZE];
    int32_t recv_len = KVT_FRAME_SIZE;
    status = kvt_usb_device_receive(dev, recv_buf, &recv_len, KVT_DEVICE_TIMEOUT_MS);
    if (status != KVT_OK) {
        set_last_error(text.receive);
        return status;
    }
    status = parse(recv_buf, static_cast<size_t>(recv_len));
    if (status != KVT_OK) set_last_error(text.parse);
    return status;
}

bool copy_text(char *buf, int32_t buf_size, const char *text) {
    if (buf == nullptr || buf_size <= 0) return false;
    kvt_strncpy(buf, text, static_cast<size_t>(buf_size));
    return true;
}

}  // namespace

bool kvt::device_layer_initialised() { return g_initialised; }

extern "C" {

kvt_status kvt_device_init(void) {
    if (g_initialised) return KVT_OK;
    const kvt_status status = kvt_hid_scan_init();
    if (status != KVT_OK) {
        set_last_error("Failed to initialize HID scan subsystem");
        return status;
    }
    g_initialised = true;
    return KVT_OK;
}

void kvt_device_cleanup(void) {
    if (!g_initialised) return;
    kvt_hid_scan_cleanup();
    g_initialised = false;
}

kvt_status kvt_device_scan_usb(kvt_device_info *infos, int32_t *count) {
    if (!g_initialised) return KVT_ERR_NOT_READY;
    if (infos == nullptr || count == nullptr || *count < 1) return KVT_ERR_INVALID_PARAM;
    return kvt_hid_scan_devices(KVT_USB_VID, KVT_USB_PID, infos, count);
}

kvt_status kvt_device_open_usb(const kvt_device_info *info, kvt_usb_device **out) {
    if (!g_initialised) return KVT_ERR_NOT_READY;
    if (info == nullptr || out == nullptr) return KVT_ERR_INVALID_PARAM;
    return kvt_usb_device_create(info, out);
}

void kvt_device_close(kvt_usb_device *dev) {
    if (dev != nullptr) kvt_usb_device_destroy(dev);
}

int32_t kvt_device_get_state(kvt_usb_device *dev) { return dev == nullptr ? 0 : kvt_usb_device_get_state(dev); }

kvt_status kvt_device_send(kvt_usb_device *dev, const uint8_t *data, int32_t len, int32_t timeout_ms) {
    if (dev == nullptr || data == nullptr || len <= 0) return KVT_ERR_INVALID_PARAM;
    return kvt_usb_device_send(dev, data, len, timeout_ms);
}

kvt_status kvt_device_receive(kvt_usb_device *dev, uint8_t *buf, int32_t *len, int32_t timeout_ms) {
    if (dev == nullptr || buf == nullptr || len == nullptr || *len < 1) {
        return KVT_ERR_INVALID_PARAM;
    }
    return kvt_usb_device_receive(dev, buf, len, timeout_ms);
}

void kvt_device_get_last_error(char *buf, int32_t buf_size) { copy_text(buf, buf_size, g_last_error); }

kvt_status kvt_device_get_info(kvt_usb_device *dev, kvt_version_info *info) {
    if (!g_initialised) return KVT_ERR_NOT_READY;
    if (dev == nullptr || info == nullptr) return KVT_ERR_INVALID_PARAM;

    return run_query(
        dev, kvt_usb_pack_query_dev_info,
        [info](const uint8_t *response, size_t length) {
            return kvt_usb_parse_dev_info_response(response, length, info);
        },
        info_messages);
}

kvt_status kvt_device_get_name(kvt_usb_device *dev, char *buf, int32_t buf_size) {
    if (!g_initialised) return KVT_ERR_NOT_READY;
    if (dev == nullptr || buf == nullptr || buf_size <= 0) return KVT_ERR_INVALID_PARAM;

    return run_query(
        dev, kvt_usb_pack_get_device_name,
        [buf, buf_size](const uint8_t *response, size_t length) {
            return kvt_usb_parse_get_device_name_response(response, length, buf, buf_size);
        },
        name_messages);
}

kvt_status kvt_device_get_product_name(kvt_usb_device *dev, char *buf, int32_t buf_size) {
    if (!g_initialised) return KVT_ERR_NOT_READY;
    if (dev == nullptr || buf == nullptr || buf_size <= 0) return KVT_ERR_INVALID_PARAM;
    kvt_device_info record;
    const kvt_status status = kvt_usb_device_get_info(dev, &record);
    if (status != KVT_OK) {
        set_last_error("Failed to get device info");
        return status;
    }
    // The record is the caller's own, so its product field need not be terminated: the text is
    // read within its 128 bytes.
    char product[sizeof record.product + 1];
    std::memcpy(product, record.product, sizeof record.product);
    product[sizeof record.product] = '\0';
    copy_text(buf, buf_size, product);
    return KVT_OK;
}

kvt_status kvt_device_set_name(kvt_usb_device *dev, const char *name) {
    if (!g_initialised) return KVT_ERR_NOT_READY;
    if (dev == nullptr || name == nullptr) return KVT_ERR_INVALID_PARAM;
    const size_t length = std::strlen(name);
    if (length < 1 || length > KVT_DEVICE_NAME_MAX) {
        set_last_error("Invalid device name length");
        return KVT_ERR_INVALID_PARAM;
    }

    uint8_t send_buf[KVT_FRAME_SIZE];
    uint32_t send_len = 0;
    kvt_status status = kvt_usb_pack_set_device_name(name, send_buf, &send_len);
    if (status != KVT_OK) {
        set_last_error("Failed to pack set device name command");
        return status;
    }
    status = kvt_usb_device_send(dev, send_buf, static_cast<int32_t>(send_len), KVT_DEVICE_TIMEOUT_MS);
    if (status != KVT_OK) {
        set_last_error("Failed to send set device name command");
        return status;
    }
    // The name counts as set once the frame is out; the answer is only waited for, not read. It
    // may be a whole frame, so it is received into one, as every other answer is.
    uint8_t recv_buf[KVT_FRAME_SIZE];
    int32_t recv_len = KVT_FRAME_SIZE;
    if (kvt_usb_device_receive(dev, recv_buf, &recv_len, KVT_DEVICE_TIMEOUT_MS) != KVT_OK) {
        set_last_error("No response after setting device name");
    }
    return KVT_OK;
}

int32_t kvt_device_is_controllable(kvt_usb_device *dev) {
    if (!g_initialised || dev == nullptr) return 0;
    kvt_version_info detail;
    if (kvt_device_get_info(dev, &detail) != KVT_OK) return 0;
    return detail.controllable != 0 ? 1 : 0;
}

}  // extern "C"
