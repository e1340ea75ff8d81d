// Waiting for Wine to bring up the emulated products: its HID bus adds them 0.5 to 1 s after the
// run's wineserver starts, so a scan at once sees none.
#pragma once

#include <windows.h>

#include <cstring>

#include "kvt_comm.h"
#include "wine/emulated_products.h"

namespace kvt_wine_test {

// True once a HID scan lists every emulated product (found by serial number); false after
// about ten seconds without.
inline bool wait_for_products() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        kvt_device_info infos[32];
        std::int32_t count = 32;
        if (kvt_hid_scan_devices(0, 0, infos, &count) == KVT_OK) {
            std::size_t found = 0;
            for (const Product &product : product_table) {
                for (std::int32_t i = 0; i < count; ++i) {
                    if (std::strcmp(infos[i].serial_number, product.serial) == 0) {
                        ++found;
                        break;
                    }
                }
            }
            if (found == product_count) return true;
        }
        Sleep(100);
    }
    return false;
}

}  // namespace kvt_wine_test
