// The usbdevfs ioctls libusb issues on a device node, answered for one emulated product:
// capabilities, interface claims, URBs (string descriptors over control transfers, bulk OUT
// to 0x01, bulk IN from 0x81), reaping and discarding.
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "emulated_device.h"
#include "product_model.h"

namespace kvt_emu {
namespace {

constexpr std::uint8_t endpoint_out = 0x01;
constexpr std::uint8_t endpoint_in = 0x81;
constexpr std::size_t setup_bytes = 8;
constexpr std::uint8_t get_descriptor = 6;
constexpr std::uint8_t string_descriptor_type = 3;
constexpr std::uint16_t language_us_english = 0x0409;

usbdevfs_urb &urb_of(UMockdevIoctlData *urb_data) { return *reinterpret_cast<usbdevfs_urb *>(urb_data->data); }

// The URB's data buffer: resolved at submission, found again among the URB's own data later.
ResolvedData buffer_of(UMockdevIoctlData *urb_data) {
    return resolve_data(urb_data, offsetof(usbdevfs_urb, buffer),
                        static_cast<std::size_t>(urb_of(urb_data).buffer_length));
}

void finish(UMockdevIoctlClient *client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
}

// The string descriptor text of an index; false when the product has none.
bool string_for(const ProductSetup &setup, std::uint8_t index, std::string &text) {
    switch (index) {
        case 1: text = setup.manufacturer; return true;
        case 2: text = setup.product; return true;
        case 3:
            if (!setup.serial) return false;
            text = *setup.serial;
            return true;
        default: return false;
    }
}

// Answers a control transfer (only GET_DESCRIPTOR of strings is asked for; device and
// configuration descriptors come from sysfs). The buffer holds the setup packet first.
void control_transfer(EmulatedDevice &device, usbdevfs_urb &urb, std::uint8_t *buffer) {
    urb.actual_length = 0;
    urb.status = -EPIPE;  // a stall for anything the product does not answer
    if (urb.buffer_length < static_cast<int>(setup_bytes)) return;
    const std::uint8_t request_type = buffer[0];
    const std::uint8_t request = buffer[1];
    const std::uint8_t index = buffer[2];
    const std::uint8_t descriptor_type = buffer[3];
    const std::size_t wanted = static_cast<std::size_t>(buffer[6] | (buffer[7] << 8));
    if (request_type != 0x80 || request != get_descriptor || descriptor_type != string_descriptor_type) return;

    if (device.setup.record_requests) device.string_requests.push_back(index);
    std::vector<std::uint8_t> descriptor;
    if (index == 0) {
        descriptor = {4, string_descriptor_type, language_us_english & 0xFF, language_us_english >> 8};
    } else {
        std::string text;
        if (!string_for(device.setup, index, text)) return;
        descriptor = string_descriptor(text);
    }
    const std::size_t room = static_cast<std::size_t>(urb.buffer_length) - setup_bytes;
    const std::size_t n = std::min({descriptor.size(), wanted, room});
    std::memcpy(buffer + setup_bytes, descriptor.data(), n);
    urb.actual_length = static_cast<int>(n);
    urb.status = 0;
}

// Hands queued answers to the bulk IN URBs waiting for them, oldest first. An answer longer
// than the URB's buffer ends it with -EOVERFLOW (babble), as a host controller reports a
// packet that does not fit; the rest of that answer is lost.
void deliver_answers(EmulatedDevice &device, ClientUrbs &urbs) {
    while (!urbs.waiting_in.empty() && !device.answers.empty()) {
        ResolvedData urb_data = std::move(urbs.waiting_in.front());
        urbs.waiting_in.pop_front();
        std::vector<std::uint8_t> answer = std::move(device.answers.front());
        device.answers.pop_front();
        usbdevfs_urb &urb = urb_of(urb_data.get());
        const ResolvedData buffer = buffer_of(urb_data.get());
        const auto room = static_cast<std::size_t>(urb.buffer_length);
        const std::size_t n = std::min(answer.size(), room);
        if (buffer != nullptr) std::memcpy(buffer->data, answer.data(), n);
        urb.actual_length = static_cast<int>(n);
        urb.status = answer.size() > room ? -EOVERFLOW : 0;
        urbs.completed.push_back(std::move(urb_data));
    }
}

void bulk_out(EmulatedDevice &device, usbdevfs_urb &urb, const std::uint8_t *buffer) {
    ReceivedFrame frame = decode_frame(buffer, static_cast<std::size_t>(urb.buffer_length));
    if (!device.faults.no_answer) {
        std::optional<std::vector<std::uint8_t>> answer =
            answer_command(device.state, device.setup.capture_model, frame);
        if (answer) {
            apply_answer_faults(device.faults, *answer);
            device.answers.push_back(std::move(*answer));
        }
    }
    if (device.setup.record_requests) device.received.push_back(std::move(frame));
    urb.actual_length = urb.buffer_length;
    urb.status = 0;
    if (device.faults.unplug_after_commands > 0 && --device.faults.unplug_after_commands == 0) {
        device.unplugged = true;
    }
}

void submit_urb(EmulatedDevice &device, UMockdevIoctlClient *client, UMockdevIoctlData *arg) {
    if (device.unplugged) return finish(client, -1, ENODEV);
    ResolvedData urb_data = resolve_data(arg, 0, sizeof(usbdevfs_urb));
    if (!urb_data) return finish(client, -1, EFAULT);
    usbdevfs_urb &urb = urb_of(urb_data.get());
    if (urb.buffer_length < 0) return finish(client, -1, EINVAL);
    const ResolvedData buffer = buffer_of(urb_data.get());
    if (!buffer) return finish(client, -1, EFAULT);

    // The queues own the URB's reference from here on; reaping hands it back to the client.
    ClientUrbs &urbs = device.clients[client];
    if (urb.type == USBDEVFS_URB_TYPE_CONTROL && urb.endpoint == 0) {
        control_transfer(device, urb, buffer->data);
        urbs.completed.push_back(std::move(urb_data));
    } else if (urb.type == USBDEVFS_URB_TYPE_BULK && urb.endpoint == endpoint_out && device.faults.out_hangs) {
        urbs.hanging.push_back(std::move(urb_data));
    } else if (urb.type == USBDEVFS_URB_TYPE_BULK && urb.endpoint == endpoint_out) {
        bulk_out(device, urb, buffer->data);
        urbs.completed.push_back(std::move(urb_data));
    } else if (urb.type == USBDEVFS_URB_TYPE_BULK && urb.endpoint == endpoint_in) {
        urbs.waiting_in.push_back(std::move(urb_data));
    } else {
        return finish(client, -1, EINVAL);
    }
    deliver_answers(device, urbs);
    finish(client, 0, 0);
}

void reap_urb(EmulatedDevice &device, UMockdevIoctlClient *client, UMockdevIoctlData *arg) {
    ClientUrbs &urbs = device.clients[client];
    if (urbs.completed.empty()) return finish(client, -1, device.unplugged ? ENODEV : EAGAIN);
    const ResolvedData urb_data = std::move(urbs.completed.front());
    urbs.completed.pop_front();
    // The caller passes where the kernel stores the reaped URB's address; the slot keeps the
    // URB until the answer is written back.
    const ResolvedData slot = resolve_data(arg, 0, sizeof(void *));
    const bool linked = slot && umockdev_ioctl_data_set_ptr(slot.get(), 0, urb_data.get());
    if (!linked) return finish(client, -1, EFAULT);
    finish(client, 0, 0);
}

// Takes the URB at a client address out of a waiting queue; null when it is not there.
ResolvedData take_waiting(std::deque<ResolvedData> &queue, gulong address) {
    auto it = std::find_if(queue.begin(), queue.end(),
                           [address](const ResolvedData &urb_data) { return urb_data->client_addr == address; });
    if (it == queue.end()) return nullptr;
    ResolvedData urb_data = std::move(*it);
    queue.erase(it);
    return urb_data;
}

// A transfer that timed out: its URB is reaped next with status -ENOENT, as usbdevfs does.
void discard_urb(EmulatedDevice &device, UMockdevIoctlClient *client, UMockdevIoctlData *arg) {
    ClientUrbs &urbs = device.clients[client];
    gulong address = 0;
    std::memcpy(&address, arg->data, std::min(sizeof address, static_cast<std::size_t>(arg->data_len)));
    ResolvedData urb_data = take_waiting(urbs.waiting_in, address);
    if (!urb_data) urb_data = take_waiting(urbs.hanging, address);
    if (!urb_data) return finish(client, -1, EINVAL);
    urb_of(urb_data.get()).status = -ENOENT;
    urb_of(urb_data.get()).actual_length = 0;
    urbs.completed.push_back(std::move(urb_data));
    finish(client, 0, 0);
}

// An interface belongs to one open file at a time, as usbdevfs keeps it: a second file's claim
// is refused with EBUSY, the holder's repeated claim succeeds, and only the holder may release.
void claim_interface(EmulatedDevice &device, UMockdevIoctlClient *client, bool claim) {
    if (device.unplugged) return finish(client, -1, ENODEV);
    if (claim) {
        if (device.claim_owner == client) return finish(client, 0, 0);
        if (device.claim_owner != nullptr || device.faults.claim_busy) return finish(client, -1, EBUSY);
        device.claim_owner = client;
        device.claimed = 1;
    } else {
        if (device.claim_owner != client) return finish(client, -1, EINVAL);
        device.claim_owner = nullptr;
        device.claimed = 0;
    }
    finish(client, 0, 0);
}

void get_capabilities(UMockdevIoctlClient *client, UMockdevIoctlData *arg) {
    const ResolvedData caps = resolve_data(arg, 0, sizeof(std::uint32_t));
    if (!caps) return finish(client, -1, EFAULT);
    const std::uint32_t none = 0;  // plain URBs: no continuation, streams or zero-copy
    std::memcpy(caps->data, &none, sizeof none);
    finish(client, 0, 0);
}

gboolean on_ioctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user_data) {
    auto &device = *static_cast<EmulatedDevice *>(user_data);
    std::lock_guard<std::mutex> guard(device.lock);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    switch (umockdev_ioctl_client_get_request(client)) {
        case USBDEVFS_GET_CAPABILITIES: get_capabilities(client, arg); break;
        case USBDEVFS_CLAIMINTERFACE: claim_interface(device, client, true); break;
        case USBDEVFS_RELEASEINTERFACE: claim_interface(device, client, false); break;
        case USBDEVFS_SUBMITURB: submit_urb(device, client, arg); break;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: reap_urb(device, client, arg); break;
        case USBDEVFS_DISCARDURB: discard_urb(device, client, arg); break;
        default: finish(client, -1, ENOTTY); break;
    }
    return TRUE;
}

void drop_urbs(ClientUrbs &urbs) {
    urbs.completed.clear();
    urbs.waiting_in.clear();
    urbs.hanging.clear();
}

// The client closed the node: its URBs die with it, as the kernel would drop them.
void on_client_vanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user_data) {
    auto &device = *static_cast<EmulatedDevice *>(user_data);
    std::lock_guard<std::mutex> guard(device.lock);
    // Closing the node lets go of its claim, as the kernel does.
    if (device.claim_owner == client) {
        device.claim_owner = nullptr;
        device.claimed = 0;
    }
    auto it = device.clients.find(client);
    if (it == device.clients.end()) return;
    drop_urbs(it->second);
    device.clients.erase(it);
}

}  // namespace

void attach_usbdevfs_handler(UMockdevTestbed *testbed, EmulatedDevice &device) {
    device.handler = umockdev_ioctl_base_new();
    g_signal_connect(device.handler, "handle-ioctl", G_CALLBACK(on_ioctl), &device);
    g_signal_connect(device.handler, "client-vanished", G_CALLBACK(on_client_vanished), &device);
    attach_to_node(testbed, device.handler, device.node_path, "usbdevfs");
}

void release_client_urbs(EmulatedDevice &device) {
    std::lock_guard<std::mutex> guard(device.lock);
    for (auto &entry : device.clients) drop_urbs(entry.second);
    device.clients.clear();
}

}  // namespace kvt_emu
