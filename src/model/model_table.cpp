// Model table: the table of recognised devices of the last scan, and the constructors and
// destructor of model handles.
#include <cstring>

#include "kvt_comm.h"
#include "model/model_layer.h"
#include "model/model_handle.h"

namespace {

// In this file only kvt_model_create tests this flag; scanning and opening by serial number work
// without it.
bool g_initialised = false;
kvt_model_entry g_table[KVT_MODEL_TABLE_SIZE];
// Only the first g_table_count entries of g_table count. A successful scan replaces them, and
// kvt_model_cleanup leaves them in place.
int32_t g_table_count = 0;

// Exact, case-sensitive match on either serial number of an entry; the first match wins. The
// result points into entries, so it is valid no longer than that array.
const kvt_model_entry *find_by_serial(const kvt_model_entry *entries, int32_t count, const char *serial) {
    for (int32_t i = 0; i < count; ++i) {
        const kvt_device_info &info = entries[i].info;
        if (std::strcmp(info.usb_serial, serial) == 0 || std::strcmp(info.serial_number, serial) == 0) {
            return &entries[i];
        }
    }
    return nullptr;
}

}  // namespace

bool kvt::model_layer_initialised() { return g_initialised; }

extern "C" {

kvt_status kvt_model_init(void) {
    g_initialised = true;
    return KVT_OK;
}

void kvt_model_cleanup(void) { g_initialised = false; }

kvt_status kvt_model_scan_devices(kvt_model_entry *entries, int32_t *count) {
    // *count holds the capacity of entries on the way in and the number written on the way out; a
    // failed call leaves it as it was.
    if (entries == nullptr || count == nullptr || *count <= 0) return KVT_ERR_INVALID_PARAM;
    kvt_status status = kvt_device_init();
    if (status != KVT_OK) return status;

    kvt_device_info usb_devices[KVT_MODEL_TABLE_SIZE];
    int32_t usb_count = KVT_MODEL_TABLE_SIZE;
    status = kvt_device_scan_usb(usb_devices, &usb_count);
    if (status != KVT_OK) return status;

    const int32_t capacity = *count;
    int32_t written = 0;
    // Unrecognised devices use up no room. With capacity 2 and three recognised devices the loop
    // ends after the second, and the call still returns KVT_OK with *count 2.
    for (int32_t i = 0; i < usb_count && written < capacity; ++i) {
        const kvt_model_type type = kvt_model_detect_type(usb_devices[i].product);
        if (type == 0) continue;
        kvt_model_entry &entry = entries[written++];
        std::memcpy(&entry.info, &usb_devices[i], sizeof entry.info);
        entry.model_type = type;
        kvt_strncpy(entry.product_name, usb_devices[i].product, sizeof entry.product_name);
    }

    g_table_count = written < KVT_MODEL_TABLE_SIZE ? written : KVT_MODEL_TABLE_SIZE;
    // The table keeps what the caller received, so a small capacity also shortens it, and a scan
    // that recognises nothing empties it.
    std::memcpy(g_table, entries, sizeof(kvt_model_entry) * static_cast<size_t>(g_table_count));
    *count = written;
    return KVT_OK;
}

kvt_status kvt_model_open_by_sn(const char *serial, kvt_model_handle **handle) {
    if (serial == nullptr || handle == nullptr) return KVT_ERR_INVALID_PARAM;

    // A copy, because a match from the fallback scan points into devices, which is gone once that
    // block ends.
    kvt_model_entry found;
    const kvt_model_entry *match = find_by_serial(g_table, g_table_count, serial);
    if (match != nullptr) {
        found = *match;
    } else {
        kvt_model_entry devices[KVT_MODEL_TABLE_SIZE];
        int32_t count = KVT_MODEL_TABLE_SIZE;
        const kvt_status status = kvt_model_scan_devices(devices, &count);
        if (status != KVT_OK) return status;
        match = find_by_serial(devices, count, serial);
        if (match == nullptr) return KVT_ERR_NOT_FOUND;
        found = *match;
    }

    kvt_usb_device *device = nullptr;
    const kvt_status status = kvt_device_open_usb(&found.info, &device);
    if (status != KVT_OK) return status;

    kvt_model_handle *h = kvt::model_handle_allocate(device, KVT_MODEL_PARAM_COUNT);
    if (h == nullptr) {
        // No handle owns the device yet, so it must be closed here or it would stay open.
        kvt_device_close(device);
        return KVT_ERR_NO_MEMORY;
    }
    h->owns_device = true;
    h->model_type = found.model_type;
    // The text asked for is kept, which may be either of the two serial numbers.
    kvt_strncpy(h->serial, serial, sizeof h->serial);
    kvt_model_get_type_name(found.model_type, h->name, static_cast<int32_t>(sizeof h->name));
    h->valid = 1;
    *handle = h;
    return KVT_OK;
}

kvt_status kvt_model_create(kvt_usb_device *device, kvt_model_handle **handle) {
    if (!g_initialised) return KVT_ERR_NOT_READY;
    if (device == nullptr || handle == nullptr) return KVT_ERR_INVALID_PARAM;
    kvt_model_handle *h = kvt::model_handle_allocate(device, KVT_MODEL_PARAM_COUNT);
    if (h == nullptr) return KVT_ERR_NO_MEMORY;
    // owns_device, model_type and serial stay zero from the allocation, so destroying this handle
    // leaves the caller's device open.
    kvt_strncpy(h->name, "Korvanta Device", sizeof h->name);
    h->valid = 1;
    *handle = h;
    return KVT_OK;
}

kvt_status kvt_model_create_sn_handle(const char *serial, kvt_model_handle **handle) {
    if (serial == nullptr || serial[0] == '\0' || handle == nullptr) return KVT_ERR_INVALID_PARAM;
    // Without a device or parameters, kvt_model_send_usb_cmd answers KVT_ERR_NOT_READY and every
    // parameter index is refused.
    kvt_model_handle *h = kvt::model_handle_allocate(nullptr, 0);
    if (h == nullptr) return KVT_ERR_NO_MEMORY;
    kvt_strncpy(h->serial, serial, sizeof h->serial);
    h->valid = 1;
    *handle = h;
    return KVT_OK;
}

void kvt_model_destroy(kvt_model_handle *handle) {
    if (handle == nullptr) return;
    // Only a device the model layer opened itself is closed; a caller's device stays the caller's.
    if (handle->owns_device) kvt_device_close(handle->device);
    kvt_free(handle->params);
    kvt_free(handle);
}

}  // extern "C"
