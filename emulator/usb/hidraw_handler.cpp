// The ioctls a HID stack issues on a hidraw node, answered as the kernel's hidraw driver does for
// one emulated product: the report descriptor's size and bytes, the bus and IDs, the name, the
// physical path and the serial number. Requests of other drivers (an input device's EVIOCGBIT,
// which Wine tries on every node) are refused with EINVAL, as hidraw refuses them. Also what the
// driver makes of the product's strings: the HID device's name and serial number.
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "emulated_device.h"
#include "product_model.h"

namespace kvt_emu {
namespace {

constexpr unsigned hidraw_ioctl_type = 'H';
constexpr std::uint16_t bus_usb = 3;     // BUS_USB of <linux/input.h>
constexpr std::size_t name_bytes = 128;  // the HID driver's name field
constexpr std::size_t uniq_bytes = 64;   // and its serial-number field

// The text cut to at most max_bytes, before a character that would not fit whole.
std::string cut_at_character(std::string text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The product's name as the USB HID driver builds it: the manufacturer and product strings (as
// their descriptors hold them) joined by a space, within the driver's field; with neither
// string, the IDs. The driver cuts at the field's last byte even inside a character; here the
// cut keeps whole characters, since a testbed's records hold text.
std::string kernel_hid_name(const ProductSetup &setup) {
    const std::string manufacturer = descriptor_text(setup.manufacturer);
    const std::string product = descriptor_text(setup.product);
    std::string name = manufacturer;
    if (!product.empty()) name += (manufacturer.empty() ? "" : " ") + product;
    if (name.empty()) {
        char ids[32];
        std::snprintf(ids, sizeof ids, "HID %04x:%04x", setup.vendor_id, setup.product_id);
        name = ids;
    }
    return cut_at_character(name, name_bytes - 1);
}

// The serial number as the driver reads it into its field: whole characters only.
std::string kernel_hid_uniq(const ProductSetup &setup) {
    return cut_at_character(setup.serial ? descriptor_text(*setup.serial) : std::string(), uniq_bytes - 1);
}

void finish(UMockdevIoctlClient *client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
}

void report_descriptor_size(const HidrawNode &node, UMockdevIoctlClient *client, UMockdevIoctlData *arg) {
    const ResolvedData size = resolve_data(arg, 0, sizeof(int));
    if (!size) return finish(client, -1, EFAULT);
    const int bytes = static_cast<int>(node.report_descriptor.size());
    std::memcpy(size->data, &bytes, sizeof bytes);
    finish(client, 0, 0);
}

// The caller says in the record's size field how many bytes it wants; the kernel refuses more
// than a descriptor may have and copies no more than this one has.
void report_descriptor(const HidrawNode &node, UMockdevIoctlClient *client, UMockdevIoctlData *arg) {
    const ResolvedData record = resolve_data(arg, 0, sizeof(hidraw_report_descriptor));
    if (!record) return finish(client, -1, EFAULT);
    std::uint32_t wanted = 0;
    std::memcpy(&wanted, record->data, sizeof wanted);
    if (wanted > HID_MAX_DESCRIPTOR_SIZE - 1) return finish(client, -1, EINVAL);
    const std::size_t n = std::min<std::size_t>(wanted, node.report_descriptor.size());
    std::memcpy(record->data + offsetof(hidraw_report_descriptor, value), node.report_descriptor.data(), n);
    finish(client, 0, 0);
}

void device_info(const HidrawNode &node, UMockdevIoctlClient *client, UMockdevIoctlData *arg) {
    const ResolvedData info = resolve_data(arg, 0, sizeof(hidraw_devinfo));
    if (!info) return finish(client, -1, EFAULT);
    hidraw_devinfo answer{};
    answer.bustype = bus_usb;
    answer.vendor = static_cast<__s16>(node.vendor_id);
    answer.product = static_cast<__s16>(node.product_id);
    std::memcpy(info->data, &answer, sizeof answer);
    finish(client, 0, 0);
}

// A text request of the kernel's kind: at most the caller's length, terminated when it fits;
// the result is the number of bytes copied.
void text(const std::string &value, UMockdevIoctlClient *client, UMockdevIoctlData *arg, std::size_t length) {
    const ResolvedData buffer = resolve_data(arg, 0, length);
    if (!buffer) return finish(client, -1, EFAULT);
    const std::size_t n = std::min(value.size() + 1, length);
    std::memcpy(buffer->data, value.c_str(), n);
    finish(client, static_cast<long>(n), 0);
}

gboolean on_ioctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user_data) {
    const auto &node = *static_cast<const HidrawNode *>(user_data);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (_IOC_TYPE(request) != hidraw_ioctl_type) {
        finish(client, -1, EINVAL);
        return TRUE;
    }
    const std::size_t length = _IOC_SIZE(request);
    switch (_IOC_NR(request)) {
        case _IOC_NR(HIDIOCGRDESCSIZE): report_descriptor_size(node, client, arg); break;
        case _IOC_NR(HIDIOCGRDESC): report_descriptor(node, client, arg); break;
        case _IOC_NR(HIDIOCGRAWINFO): device_info(node, client, arg); break;
        case _IOC_NR(HIDIOCGRAWNAME(0)): text(node.name, client, arg, length); break;
        case _IOC_NR(HIDIOCGRAWPHYS(0)): text(node.phys, client, arg, length); break;
        case _IOC_NR(HIDIOCGRAWUNIQ(0)): text(node.uniq, client, arg, length); break;
        default: finish(client, -1, ENOTTY); break;
    }
    return TRUE;
}

}  // namespace

HidrawNode hidraw_node(const ProductSetup &setup, const std::string &node_path, const std::string &phys,
                       const std::vector<std::uint8_t> &report_descriptor) {
    HidrawNode node;
    node.node_path = node_path;
    node.vendor_id = setup.vendor_id;
    node.product_id = setup.product_id;
    node.name = kernel_hid_name(setup);
    node.phys = phys;
    node.uniq = kernel_hid_uniq(setup);
    node.report_descriptor = report_descriptor;
    return node;
}

void attach_hidraw_handler(UMockdevTestbed *testbed, HidrawNode &node) {
    node.handler = umockdev_ioctl_base_new();
    g_signal_connect(node.handler, "handle-ioctl", G_CALLBACK(on_ioctl), &node);
    attach_to_node(testbed, node.handler, node.node_path, "hidraw");
}

}  // namespace kvt_emu
