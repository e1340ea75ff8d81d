// Application facade: one connection to one device through the device access layer, with a
// host callback told of every connection change.
#include <cstring>

#include "kvt_comm.h"
#include "model/model_layer.h"
#include "usb/device_layer.h"

struct kvt_app {
    kvt_usb_device *device;  // open device while connected, else null
    kvt_app_device_callback device_callback;
    kvt_app_data_callback data_callback;  // stored only
    void *device_user_data;
    void *data_user_data;
    int32_t connected;
    kvt_device_info device_info;  // record of the last successful connect
};

namespace {

// Set while the device layer is up because kvt_app_init started it; the clean-up undoes only
// that, so the whole-library init (or the model layer's scan) keeps the layer it relies on.
bool g_started_device_layer = false;

// The serial number the transport selects a device by.
const char *selecting_serial(const kvt_device_info &info) {
    return info.usb_serial[0] != '\0' ? info.usb_serial : info.serial_number;
}

// Whether two records describe the same device: the same bus position, serial number and product,
// the fields the device layer chooses a device by.
bool same_device(const kvt_device_info &a, const kvt_device_info &b) {
    return a.bus_number == b.bus_number && a.device_address == b.device_address &&
           std::strncmp(selecting_serial(a), selecting_serial(b), sizeof a.usb_serial) == 0 &&
           std::strncmp(a.product, b.product, sizeof a.product) == 0;
}

void notify(const kvt_app *app, int32_t connected) {
    if (app->device_callback != nullptr) {
        app->device_callback(app->device, connected, app->device_user_data);
    }
}

}  // namespace

extern "C" {

kvt_status kvt_app_init(void) {
    const bool was_up = kvt::device_layer_initialised();
    kvt_utils_init();
    const kvt_status status = kvt_device_init();
    if (status == KVT_OK && !was_up) g_started_device_layer = true;
    return status;
}

void kvt_app_cleanup(void) {
    if (!g_started_device_layer) return;
    g_started_device_layer = false;
    // A whole-library init made after this one relies on the layer as well: its clean-up ends it.
    if (kvt::model_layer_initialised()) return;
    kvt_device_cleanup();
    kvt_utils_cleanup();
}

kvt_status kvt_app_create(kvt_app **app) {
    if (app == nullptr) return KVT_ERR_INVALID_PARAM;
    auto *created = static_cast<kvt_app *>(kvt_calloc(1, sizeof(kvt_app)));
    if (created == nullptr) return KVT_ERR_NO_MEMORY;
    *app = created;
    return KVT_OK;
}

void kvt_app_destroy(kvt_app *app) {
    if (app == nullptr) return;
    kvt_app_disconnect(app);
    kvt_free(app);
}

void kvt_app_set_device_callback(kvt_app *app, kvt_app_device_callback callback, void *user_data) {
    if (app == nullptr) return;
    app->device_callback = callback;
    app->device_user_data = user_data;
}

void kvt_app_set_data_callback(kvt_app *app, kvt_app_data_callback callback, void *user_data) {
    if (app == nullptr) return;
    app->data_callback = callback;
    app->data_user_data = user_data;
}

kvt_status kvt_app_connect(kvt_app *app, const kvt_device_info *info) {
    if (app == nullptr || info == nullptr) return KVT_ERR_INVALID_PARAM;
    // One context, one device: a record of another device is refused rather than reported as
    // connected while every byte still goes to the first.
    if (app->connected != 0) return same_device(app->device_info, *info) ? KVT_OK : KVT_ERR_NOT_READY;
    const kvt_status status = kvt_device_open_usb(info, &app->device);
    if (status != KVT_OK) {
        app->device = nullptr;
        return status;
    }
    std::memcpy(&app->device_info, info, sizeof app->device_info);
    app->connected = 1;
    notify(app, 1);
    return KVT_OK;
}

void kvt_app_disconnect(kvt_app *app) {
    if (app == nullptr || app->connected == 0) return;
    notify(app, 0);  // while the device is still open
    kvt_device_close(app->device);
    app->device = nullptr;
    app->connected = 0;
}

int32_t kvt_app_is_connected(const kvt_app *app) { return app != nullptr && app->connected != 0 ? 1 : 0; }

kvt_status kvt_app_send(kvt_app *app, const uint8_t *data, int32_t len) {
    if (app == nullptr || data == nullptr || len <= 0) return KVT_ERR_INVALID_PARAM;
    if (app->connected == 0) return KVT_ERR_NOT_READY;
    return kvt_device_send(app->device, data, len, KVT_APP_SEND_TIMEOUT_MS);
}

kvt_status kvt_app_receive(kvt_app *app, uint8_t *buf, int32_t *len, int32_t timeout_ms) {
    if (app == nullptr || buf == nullptr || len == nullptr || *len <= 0) {
        return KVT_ERR_INVALID_PARAM;
    }
    if (app->connected == 0) return KVT_ERR_NOT_READY;
    return kvt_device_receive(app->device, buf, len, timeout_ms);
}

// Everything runs inside the host's own calls: there are no events to wait for.
kvt_status kvt_app_process_events(kvt_app *app, int32_t timeout_ms) {
    (void)timeout_ms;
    return app == nullptr ? KVT_ERR_INVALID_PARAM : KVT_OK;
}

kvt_status kvt_app_get_version(char *buf, int32_t buf_size) {
    if (buf == nullptr || buf_size <= 0) return KVT_ERR_INVALID_PARAM;
    kvt_strncpy(buf, KVT_VERSION_STRING, static_cast<size_t>(buf_size));
    return KVT_OK;
}

kvt_status kvt_app_get_device_info(const kvt_app *app, kvt_device_info *info) {
    if (app == nullptr || info == nullptr) return KVT_ERR_INVALID_PARAM;
    if (app->connected == 0) return KVT_ERR_NOT_READY;
    std::memcpy(info, &app->device_info, sizeof *info);
    return KVT_OK;
}

}  // extern "C"
