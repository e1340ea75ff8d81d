// Putting an ioctl handler of ours on a device node of the testbed, and reaching the caller's
// memory from a handler.
#include <stdexcept>

#include "emulated_device.h"

namespace kvt_emu {

void attach_to_node(UMockdevTestbed *testbed, UMockdevIoctlBase *handler, const std::string &node_path,
                    const char *kind) {
    GError *error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, node_path.c_str(), handler, &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error(std::string("cannot attach the ") + kind + " handler to " + node_path + ": " +
                                 message);
    }
}

ResolvedData resolve_data(UMockdevIoctlData *parent, std::size_t offset, std::size_t size) {
    return ResolvedData(umockdev_ioctl_data_resolve(parent, offset, size, nullptr));
}

}  // namespace kvt_emu
