// Operations on a model handle: its texts, its in-memory parameter table and the command
// exchange with its device.
#include <climits>
#include <cstring>

#include "core/diag.h"
#include "kvt_comm.h"
#include "model/model_handle.h"

namespace kvt {

kvt_model_handle *model_handle_allocate(kvt_usb_device *device, uint32_t param_count) {
    auto *h = static_cast<kvt_model_handle *>(kvt_calloc(1, sizeof(kvt_model_handle)));
    if (h == nullptr) return nullptr;
    if (param_count > 0) {
        h->params = static_cast<uint32_t *>(kvt_calloc(param_count, sizeof(uint32_t)));
        if (h->params == nullptr) {
            kvt_free(h);
            return nullptr;
        }
    }
    h->device = device;
    h->param_count = param_count;
    return h;
}

}  // namespace kvt

namespace {

kvt_status copy_handle_text(const kvt_model_handle *handle, const char *text, char *buf, int32_t buf_size) {
    if (handle == nullptr || buf == nullptr || buf_size <= 0) return KVT_ERR_INVALID_PARAM;
    if (handle->valid == 0) return KVT_ERR_NOT_READY;
    kvt_strncpy(buf, text, static_cast<size_t>(buf_size));
    return KVT_OK;
}

// The shared test of the parameter operations once their pointers are known to be present.
kvt_status check_param_index(const kvt_model_handle *handle, uint32_t index) {
    if (handle->valid == 0) return KVT_ERR_NOT_READY;
    if (index >= handle->param_count) return KVT_ERR_INVALID_PARAM;
    return KVT_OK;
}

kvt_status check_handle(const kvt_model_handle *handle) {
    if (handle == nullptr) return KVT_ERR_INVALID_PARAM;
    return handle->valid == 0 ? KVT_ERR_NOT_READY : KVT_OK;
}

}  // namespace

extern "C" {

kvt_status kvt_model_get_name(const kvt_model_handle *handle, char *buf, int32_t buf_size) {
    return copy_handle_text(handle, handle != nullptr ? handle->name : "", buf, buf_size);
}

kvt_status kvt_model_get_sn(const kvt_model_handle *handle, char *buf, int32_t buf_size) {
    return copy_handle_text(handle, handle != nullptr ? handle->serial : "", buf, buf_size);
}

kvt_status kvt_model_get_param(const kvt_model_handle *handle, uint32_t index, uint32_t *value) {
    if (handle == nullptr || value == nullptr) return KVT_ERR_INVALID_PARAM;
    const kvt_status status = check_param_index(handle, index);
    if (status != KVT_OK) return status;
    *value = handle->params[index];
    return KVT_OK;
}

kvt_status kvt_model_set_param(kvt_model_handle *handle, uint32_t index, uint32_t value) {
    if (handle == nullptr) return KVT_ERR_INVALID_PARAM;
    const kvt_status status = check_param_index(handle, index);
    if (status != KVT_OK) return status;
    handle->params[index] = value;
    return KVT_OK;
}

kvt_status kvt_model_get_param_info(const kvt_model_handle *handle, uint32_t index, kvt_model_param_info *info) {
    if (handle == nullptr || info == nullptr) return KVT_ERR_INVALID_PARAM;
    const kvt_status status = check_param_index(handle, index);
    if (status != KVT_OK) return status;
    std::memset(info, 0, sizeof *info);
    kvt::format_bounded(info->name, sizeof info->name, "Param_%u", static_cast<unsigned>(index));
    info->index = index;
    info->attributes[2] = 0xFFFFFFFFu;
    return KVT_OK;
}

// The parameter table lives in memory only: there is nothing to read back or to store.
kvt_status kvt_model_refresh(kvt_model_handle *handle) { return check_handle(handle); }
kvt_status kvt_model_save(kvt_model_handle *handle) { return check_handle(handle); }

kvt_status kvt_model_send_usb_cmd(kvt_model_handle *handle, uint8_t command, const uint8_t *payload,
                                  uint16_t payload_len, uint8_t *response, int32_t *response_len, uint32_t timeout_ms) {
    // A larger payload would make a frame longer than the buffer it is built in; a length without
    // its bytes would send whatever the frame buffer happened to hold.
    if (handle == nullptr || response == nullptr || response_len == nullptr || payload_len > KVT_MODEL_PAYLOAD_MAX ||
        (payload == nullptr && payload_len != 0)) {
        return KVT_ERR_INVALID_PARAM;
    }
    if (handle->valid == 0 || handle->device == nullptr) return KVT_ERR_NOT_READY;

    uint8_t send_buf[KVT_FRAME_SIZE];
    uint32_t send_len = 0;
    kvt_status status = kvt_usb_pack_cmd_packet(command, payload, payload_len, send_buf, &send_len);
    if (status != KVT_OK) return status;

    // The transport takes a signed time-out; a wait beyond its range is held at its longest.
    const int32_t timeout = timeout_ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(timeout_ms);
    status = kvt_device_send(handle->device, send_buf, static_cast<int32_t>(send_len), timeout);
    if (status != KVT_OK) return status;
    *response_len = KVT_FRAME_SIZE;
    return kvt_device_receive(handle->device, response, response_len, timeout);
}

}  // extern "C"
