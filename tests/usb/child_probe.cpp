// A program run by the launcher test in a child process: opens the first of the maker's
// devices, asks it for its name and prints what came back.
#include <cstdio>
#include <cstring>

#include "kvt_comm.h"

int main() {
    kvt_device_info wanted;
    std::memset(&wanted, 0, sizeof wanted);
    kvt_usb_device *dev = nullptr;
    if (kvt_usb_device_create(&wanted, &dev) != KVT_OK) return 2;
    uint8_t frame[KVT_FRAME_SIZE];
    uint32_t frame_len = 0;
    kvt_usb_pack_get_device_name(frame, &frame_len);
    int rc = 3;
    if (kvt_usb_device_send(dev, frame, static_cast<int32_t>(frame_len), 0) == KVT_OK) {
        uint8_t answer[KVT_FRAME_SIZE];
        int32_t len = sizeof answer;
        char name[25];
        if (kvt_usb_device_receive(dev, answer, &len, 0) == KVT_OK &&
            kvt_usb_parse_get_device_name_response(answer, static_cast<size_t>(len), name, sizeof name) == KVT_OK) {
            std::printf("%d %s\n", len, name);
            rc = 0;
        }
    }
    kvt_usb_device_destroy(dev);
    kvt_usb_phy_cleanup();
    return rc;
}
