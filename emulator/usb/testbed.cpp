// The umockdev testbed holding the emulated products: their sysfs entries for libusb (USB
// device with descriptors) and hidapi (interface, HID device, hidraw node), device nodes,
// usbdevfs handlers and uevents.
#include <glib/gstdio.h>
#include <link.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "emulated_device.h"
#include "kvt_emulator.h"
#include "product_model.h"

namespace kvt_emu {
namespace {

constexpr std::uint8_t first_address = 2;  // address 1 belongs to the root hub

// A vendor-defined HID collection with one 64-byte input and output report.
const std::vector<std::uint8_t> &report_descriptor() {
    static const std::vector<std::uint8_t> descriptor = {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
        0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0,
    };
    return descriptor;
}

// Device descriptor, then the configuration: interface 0 vendor-specific with the two bulk
// endpoints, interface 1 HID with an interrupt IN endpoint.
std::vector<std::uint8_t> usb_descriptors(const ProductSetup &setup) {
    const std::uint8_t serial_index = setup.serial ? 3 : 0;
    std::vector<std::uint8_t> d = {
        18,
        1,
        0x00,
        0x02,
        0,
        0,
        0,
        64,
        static_cast<std::uint8_t>(setup.vendor_id & 0xFF),
        static_cast<std::uint8_t>(setup.vendor_id >> 8),
        static_cast<std::uint8_t>(setup.product_id & 0xFF),
        static_cast<std::uint8_t>(setup.product_id >> 8),
        0x00,
        0x01,
        1,
        2,
        serial_index,
        1,
    };
    const std::vector<std::uint8_t> configuration = {
        9,    2,    0,    0,    2, 1,    0,
        0x80, 250,  9,    4,    0, 0,    2,
        0xFF, 0,    0,    0,    7, 5,    0x01,
        2,    0x00, 0x02, 0,    7, 5,    0x81,
        2,    0x00, 0x02, 0,    9, 4,    1,
        0,    1,    3,    0,    0, 0,    9,
        0x21, 0x11, 0x01, 0,    1, 0x22, static_cast<std::uint8_t>(report_descriptor().size()),
        0,    7,    5,    0x82, 3, 64,   0,
        10,
    };
    d.insert(d.end(), configuration.begin(), configuration.end());
    const std::size_t total = configuration.size();
    d[18 + 2] = static_cast<std::uint8_t>(total & 0xFF);
    d[18 + 3] = static_cast<std::uint8_t>(total >> 8);
    return d;
}

std::string hex(const std::vector<std::uint8_t> &bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

__attribute__((format(printf, 1, 2))) std::string format(const char *fmt, ...) {
    char text[128];
    std::va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Keeps record values on one line: the record format ends a value at the line's end.
std::string one_line(std::string text) {
    for (char &c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// A string attribute of the USB device as the kernel writes it: the descriptor's text, on one line.
std::string sysfs_string(const std::string &text) { return one_line(descriptor_text(text)); }

// umockdev's record format: P: path below /sys, N: device node below /dev, E: property,
// A: text attribute (a backslash and n for a line feed), H: binary attribute in hex.
std::string usb_device_record(const EmulatedDevice &device) {
    const ProductSetup &setup = device.setup;
    return "P: " + device.usb_syspath.substr(4) + "\n" + "N: " + device.node_path.substr(5) + "\n" +
           "E: DEVNAME=" + device.node_path +
           "\n"
           "E: DEVTYPE=usb_device\n"
           "E: SUBSYSTEM=usb\n" +
           format("E: BUSNUM=%03u\nE: DEVNUM=%03u\n", device.bus, device.address) +
           format("E: PRODUCT=%x/%x/100\n", setup.vendor_id, setup.product_id) +
           format("A: busnum=%u\\n\nA: devnum=%u\\n\n", device.bus, device.address) +
           "A: speed=480\\n\nA: bConfigurationValue=1\\n\n" +
           format("A: idVendor=%04x\\n\nA: idProduct=%04x\\n\n", setup.vendor_id, setup.product_id) +
           "A: bcdDevice=0100\\n\n"
           "A: manufacturer=" +
           sysfs_string(setup.manufacturer) +
           "\\n\n"
           "A: product=" +
           sysfs_string(setup.product) + "\\n\n" +
           (setup.serial ? "A: serial=" + sysfs_string(*setup.serial) + "\\n\n" : std::string()) +
           "H: descriptors=" + hex(usb_descriptors(setup)) + "\n";
}

std::string hid_interface_record(const std::string &path) {
    return "P: " + path.substr(4) +
           "\n"
           "E: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\nE: INTERFACE=3/0/0\n"
           "A: bInterfaceNumber=01\\n\nA: bInterfaceClass=03\\n\n";
}

std::string hid_device_record(const std::string &path, const HidrawNode &node) {
    return "P: " + path.substr(4) +
           "\n"
           "E: SUBSYSTEM=hid\nE: DRIVER=hid-generic\n" +
           format("E: HID_ID=0003:%08X:%08X\n", node.vendor_id, node.product_id) +
           "E: HID_NAME=" + one_line(node.name) +
           "\n"
           "E: HID_PHYS=" +
           node.phys +
           "\n"
           "E: HID_UNIQ=" +
           one_line(node.uniq) +
           "\n"
           "H: report_descriptor=" +
           hex(node.report_descriptor) + "\n";
}

// Wine's HID bus reads the manufacturer from an attribute of the hidraw node itself.
std::string hidraw_record(const std::string &path, const HidrawNode &node, const ProductSetup &setup) {
    return "P: " + path.substr(4) +
           "\n"
           "N: " +
           node.node_path.substr(5) +
           "\n"
           "E: DEVNAME=" +
           node.node_path +
           "\nE: SUBSYSTEM=hidraw\n"
           "A: manufacturer=" +
           sysfs_string(setup.manufacturer) + "\\n\n";
}

}  // namespace

struct Testbed::Impl {
    UMockdevTestbed *testbed = nullptr;
    std::vector<std::unique_ptr<EmulatedDevice>> devices;
    std::map<std::uint8_t, std::uint8_t> next_address;  // per bus
    unsigned next_hid = 1;
    // umockdev sends uevents through the preload's view of /sys; a launcher without the preload
    // has children that start after the products are in place and need none.
    bool sends_uevents = false;

    EmulatedDevice &device(ProductId id) const {
        if (id >= devices.size()) throw std::out_of_range("no emulated product with that id");
        return *devices[id];
    }

    void add_record(const std::string &record) {
        GError *error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
            const std::string message = error != nullptr ? error->message : "unknown error";
            g_clear_error(&error);
            throw std::runtime_error("umockdev refused a device record: " + message);
        }
    }

    std::string node_file(const EmulatedDevice &device) const {
        char *root = umockdev_testbed_get_root_dir(testbed);
        std::string path = std::string(root) + device.node_path;
        g_free(root);
        return path;
    }
};

const char *const preload_hint = "run under umockdev-wrapper or with LD_PRELOAD=libumockdev-preload.so.0";

// Looks for the preload library among the loaded objects (umockdev's own check does not tell
// whether the preload is loaded).
bool Testbed::preload_active() {
    auto is_preload = [](dl_phdr_info *info, std::size_t, void *) -> int {
        return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libumockdev-preload") != nullptr;
    };
    return dl_iterate_phdr(is_preload, nullptr) != 0;
}

Testbed::Testbed(Clients clients) : impl_(std::make_unique<Impl>()) {
    if (clients == Clients::this_process && !preload_active())
        throw std::runtime_error(std::string("umockdev's preload is not active: ") + preload_hint);
    impl_->testbed = umockdev_testbed_new();
    impl_->sends_uevents = preload_active();
}

Testbed::~Testbed() {
    for (auto &device : impl_->devices) {
        umockdev_testbed_detach_ioctl(impl_->testbed, device->node_path.c_str(), nullptr);
        release_client_urbs(*device);
        g_clear_object(&device->handler);
        if (device->hidraw.handler != nullptr) {
            umockdev_testbed_detach_ioctl(impl_->testbed, device->hidraw.node_path.c_str(), nullptr);
            g_clear_object(&device->hidraw.handler);
        }
    }
    g_clear_object(&impl_->testbed);
}

std::string Testbed::root_dir() const {
    char *root = umockdev_testbed_get_root_dir(impl_->testbed);
    std::string text(root);
    g_free(root);
    return text;
}

ProductId Testbed::add(const ProductSetup &setup) {
    auto created = std::make_unique<EmulatedDevice>();
    created->setup = setup;
    created->state = setup.state;
    created->bus = setup.bus == 0 ? 1 : setup.bus;
    std::uint8_t &next = impl_->next_address.try_emplace(created->bus, first_address).first->second;
    created->address = setup.address != 0 ? setup.address : next;
    if (created->address >= next) next = static_cast<std::uint8_t>(created->address + 1);
    const std::string port = format("%u-%u", created->bus, created->address);
    created->usb_syspath = format("/sys/devices/usb%u/", created->bus) + port;
    created->node_path = format("/dev/bus/usb/%03u/%03u", created->bus, created->address);

    // Held by the testbed from here on: the handler refers to it as long as it is attached.
    impl_->devices.push_back(std::move(created));
    const ProductId id = impl_->devices.size() - 1;
    EmulatedDevice &device = *impl_->devices.back();
    // The handler goes on the node before the device exists, so no open can miss it.
    attach_usbdevfs_handler(impl_->testbed, device);
    impl_->add_record(usb_device_record(device));

    const std::string interface_path = device.usb_syspath + "/" + port + ":1.1";
    impl_->add_record(hid_interface_record(interface_path));
    const unsigned hid_number = impl_->next_hid++;
    const std::string hid_name = format("0003:%04X:%04X.%04X", setup.vendor_id, setup.product_id, hid_number);
    const std::string hid_path = interface_path + "/" + hid_name;
    const std::string hidraw = format("hidraw%u", hid_number - 1);
    const std::string hidraw_path = hid_path + "/hidraw/" + hidraw;
    // The hidraw handler, like the USB one, is on its node before the node appears.
    device.hidraw = hidraw_node(setup, "/dev/" + hidraw, "usb-emulated-" + port + "/input1", report_descriptor());
    impl_->add_record(hid_device_record(hid_path, device.hidraw));
    attach_hidraw_handler(impl_->testbed, device.hidraw);
    impl_->add_record(hidraw_record(hidraw_path, device.hidraw, setup));
    // hidapi finds the HID device (and its report descriptor) through this link; like the kernel's,
    // it climbs from the hidraw node (HID device/hidraw/hidrawN) to the interface and names the HID device.
    umockdev_testbed_set_attribute_link(impl_->testbed, hidraw_path.c_str(), "device",
                                        ("../../../" + hid_name).c_str());

    if (setup.open_refused) set_open_refused(id, true);
    // A libusb already running learns of the device from the uevent on its next device list.
    if (impl_->sends_uevents) umockdev_testbed_uevent(impl_->testbed, device.usb_syspath.c_str(), "add");
    return id;
}

void Testbed::unplug(ProductId id) {
    EmulatedDevice &device = impl_->device(id);
    if (device.usb_syspath.empty()) return;  // already gone
    {
        std::lock_guard<std::mutex> guard(device.lock);
        device.unplugged = true;
    }
    if (impl_->sends_uevents) umockdev_testbed_uevent(impl_->testbed, device.usb_syspath.c_str(), "remove");
    umockdev_testbed_remove_device(impl_->testbed, device.usb_syspath.c_str());
    device.usb_syspath.clear();
}

void Testbed::unplug_all() {
    for (ProductId id = 0; id < impl_->devices.size(); ++id) unplug(id);
}

void Testbed::unplug_gone() {
    for (ProductId id = 0; id < impl_->devices.size(); ++id) {
        EmulatedDevice &device = *impl_->devices[id];
        bool gone = false;
        {
            std::lock_guard<std::mutex> guard(device.lock);
            gone = device.unplugged;
        }
        if (gone) unplug(id);
    }
}

std::uint8_t Testbed::bus_number(ProductId id) const { return impl_->device(id).bus; }
std::uint8_t Testbed::device_address(ProductId id) const { return impl_->device(id).address; }

void Testbed::set_faults(ProductId id, const Faults &faults) {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    device.faults = faults;
}

Faults Testbed::faults(ProductId id) const {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    return device.faults;
}

void Testbed::set_open_refused(ProductId id, bool refused) {
    EmulatedDevice &device = impl_->device(id);
    const std::string node = impl_->node_file(device);
    const std::string hidden = node + ".refused";
    if (refused) {
        g_rename(node.c_str(), hidden.c_str());
    } else {
        g_rename(hidden.c_str(), node.c_str());
    }
}

ProductState Testbed::state(ProductId id) const {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    return device.state;
}

void Testbed::set_state(ProductId id, const ProductState &state) {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    device.state = state;
}

std::vector<ReceivedFrame> Testbed::received(ProductId id) const {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    return device.received;
}

void Testbed::clear_received(ProductId id) {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    device.received.clear();
    device.string_requests.clear();
}

std::vector<std::uint8_t> Testbed::string_requests(ProductId id) const {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    return device.string_requests;
}

int Testbed::claimed_interfaces(ProductId id) const {
    EmulatedDevice &device = impl_->device(id);
    std::lock_guard<std::mutex> guard(device.lock);
    return device.claimed;
}

ProductSetup catalogue_product(int model_type, const std::string &serial) {
    static const char *const product_strings[] = {
        "Unknown Device",
        "RIM05 Remote",
        "KX3401-12G Switcher",
        "KX3510-12G Switcher",
        "KX4606-12G Matrix",
        "KX4616 Matrix",
        "KX8850 Scaler",
        "KX8862 Scaler",
        "KD2594-4K Decoder",
        "Heron-Q4K Encoder",
        "TP7704-4K HDMI USB Capture",
    };
    ProductSetup setup;
    setup.product = product_strings[(model_type >= 0 && model_type <= 10) ? model_type : 0];
    setup.serial = serial;
    setup.capture_model = model_type == 10;
    return setup;
}

}  // namespace kvt_emu
