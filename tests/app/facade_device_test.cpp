// The application facade against emulated products: every connection transition, the callback's
// arguments and order, and raw bytes to and from the device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "usb/emulated_bus.h"
#include "kvt_comm.h"
#include "support/capture.h"

namespace {

using kvt_test::bus;

// What the callback saw, including whether the device was open at that moment and what the
// context reported from inside the call.
struct Notification {
    kvt_usb_device *device;
    int32_t connected;
    void *user_data;
    int claimed_during_call;
    int32_t is_connected_during_call;
    kvt_status device_info_during_call;
    std::string serial_during_call;
};

struct Recorder {
    kvt_emu::ProductId product = 0;
    const kvt_app *app = nullptr;
    std::vector<Notification> calls;
    static void record(kvt_usb_device *device, int32_t connected, void *user_data) {
        auto *self = static_cast<Recorder *>(user_data);
        kvt_device_info info;
        std::memset(&info, 0, sizeof info);
        const kvt_status info_status = kvt_app_get_device_info(self->app, &info);
        self->calls.push_back({device, connected, user_data, bus().claimed_interfaces(self->product),
                               kvt_app_is_connected(self->app), info_status, info.usb_serial});
    }
};

// Counts calls of the data callback, which the facade stores and never calls.
void count_data_call(const uint8_t *, int32_t, void *user_data) { ++*static_cast<int *>(user_data); }

class FacadeDevice : public kvt_test::EmulatedBusTest {
protected:
    void SetUp() override {
        kvt_test::EmulatedBusTest::SetUp();
        ASSERT_EQ(kvt_app_create(&app_), KVT_OK);
        recorder_.app = app_;
        recorder_.product = kvt_test::attach_capture("SN-APP");
        record_ = kvt_test::hid_record("SN-APP");
    }
    void TearDown() override {
        kvt_app_destroy(app_);
        kvt_test::EmulatedBusTest::TearDown();
    }
    void listen() { kvt_app_set_device_callback(app_, &Recorder::record, &recorder_); }

    kvt_app *app_ = nullptr;
    Recorder recorder_;
    kvt_device_info record_;
};

TEST_F(FacadeDevice, ConnectAndDisconnectNotifyOnceWhileTheDeviceIsOpen) {
    listen();
    ASSERT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    EXPECT_EQ(kvt_app_is_connected(app_), 1);
    ASSERT_EQ(recorder_.calls.size(), 1u);
    const Notification up = recorder_.calls[0];
    EXPECT_NE(up.device, nullptr);
    EXPECT_EQ(up.connected, 1);
    EXPECT_EQ(up.user_data, &recorder_);
    EXPECT_EQ(up.claimed_during_call, 1);
    EXPECT_EQ(kvt_device_get_state(up.device), KVT_USB_STATE_OPEN);
    // Told only once the record is stored and the context is connected.
    EXPECT_EQ(up.is_connected_during_call, 1);
    EXPECT_EQ(up.device_info_during_call, KVT_OK);
    EXPECT_EQ(up.serial_during_call, "SN-APP");

    kvt_device_info copy;
    ASSERT_EQ(kvt_app_get_device_info(app_, &copy), KVT_OK);
    EXPECT_EQ(std::memcmp(&copy, &record_, sizeof copy), 0);

    // A second connect of the same device changes nothing and calls nothing.
    EXPECT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    EXPECT_EQ(recorder_.calls.size(), 1u);

    kvt_app_disconnect(app_);
    ASSERT_EQ(recorder_.calls.size(), 2u);
    const Notification down = recorder_.calls[1];
    EXPECT_EQ(down.device, up.device);
    EXPECT_EQ(down.connected, 0);
    EXPECT_EQ(down.user_data, &recorder_);
    EXPECT_EQ(down.claimed_during_call, 1);  // told before the device is closed
    EXPECT_EQ(down.is_connected_during_call, 1);
    EXPECT_EQ(bus().claimed_interfaces(recorder_.product), 0);
    EXPECT_EQ(kvt_app_is_connected(app_), 0);
    EXPECT_EQ(kvt_app_get_device_info(app_, &copy), KVT_ERR_NOT_READY);

    kvt_app_disconnect(app_);
    EXPECT_EQ(recorder_.calls.size(), 2u);
}

// A connected context stays on its device. A record naming that device is answered KVT_OK; a
// record of another device KVT_ERR_NOT_READY, where earlier versions answered KVT_OK and every byte
// still went to the first device. Nothing is opened, copied or notified either way.
TEST_F(FacadeDevice, SecondConnectIsAnsweredForTheDeviceItNames) {
    const kvt_emu::ProductId second = kvt_test::attach_capture("SN-TWO");
    const kvt_device_info second_record = kvt_test::hid_record("SN-TWO");
    kvt_device_info other_product = record_;
    std::strcpy(other_product.product, "Some other product");
    const struct {
        const char *name;
        kvt_device_info record;
        kvt_status status;
    } cases[] = {
        {"the record connected", record_, KVT_OK},
        {"a fresh scan's record of the same device", kvt_test::hid_record("SN-APP"), KVT_OK},
        {"another device", second_record, KVT_ERR_NOT_READY},
        {"another product string", other_product, KVT_ERR_NOT_READY},
    };
    listen();
    ASSERT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    for (const auto &c : cases) {
        EXPECT_EQ(kvt_app_connect(app_, &c.record), c.status) << c.name;
        EXPECT_EQ(recorder_.calls.size(), 1u) << c.name;
        kvt_device_info copy;
        ASSERT_EQ(kvt_app_get_device_info(app_, &copy), KVT_OK);
        EXPECT_STREQ(copy.usb_serial, "SN-APP") << c.name;
        EXPECT_EQ(bus().claimed_interfaces(second), 0) << c.name;
    }
    // Bytes still reach the first device.
    uint8_t frame[KVT_FRAME_SIZE];
    uint32_t frame_len = 0;
    ASSERT_EQ(kvt_usb_pack_query_dev_info(frame, &frame_len), KVT_OK);
    ASSERT_EQ(kvt_app_send(app_, frame, static_cast<int32_t>(frame_len)), KVT_OK);
    EXPECT_EQ(kvt_test::take_frames(recorder_.product).size(), 1u);
    EXPECT_TRUE(kvt_test::take_frames(second).empty());
}

// The facade's clean-up leaves the device layer that kvt_comm_init started: the model layer still
// opens devices afterwards. Earlier versions shut the layer down, and the open failed with
// KVT_ERR_NOT_READY.
TEST_F(FacadeDevice, ModelLayerStillOpensAfterTheFacadesCleanup) {
    ASSERT_EQ(kvt_app_init(), KVT_OK);
    ASSERT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    kvt_app_disconnect(app_);
    kvt_app_cleanup();
    kvt_model_handle *handle = nullptr;
    ASSERT_EQ(kvt_model_open_by_sn("SN-APP", &handle), KVT_OK);
    kvt_version_info info;
    EXPECT_EQ(kvt_tp7704_get_version_info(handle, &info), KVT_OK);
    kvt_model_destroy(handle);
}

TEST_F(FacadeDevice, CallbackSetAfterConnectingIsFirstCalledOnDisconnect) {
    ASSERT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    listen();
    kvt_app_disconnect(app_);
    ASSERT_EQ(recorder_.calls.size(), 1u);
    EXPECT_EQ(recorder_.calls[0].connected, 0);
}

TEST_F(FacadeDevice, NullCallbackTurnsNotificationOff) {
    listen();
    kvt_app_set_device_callback(app_, nullptr, nullptr);
    ASSERT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    kvt_app_disconnect(app_);
    EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(FacadeDevice, DestroyDisconnectsFirst) {
    listen();
    ASSERT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    kvt_app_destroy(app_);
    app_ = nullptr;
    ASSERT_EQ(recorder_.calls.size(), 2u);
    EXPECT_EQ(recorder_.calls[1].connected, 0);
    EXPECT_EQ(bus().claimed_interfaces(recorder_.product), 0);
}

TEST_F(FacadeDevice, FailedConnectStaysDisconnectedWithoutNotification) {
    listen();
    bus().set_open_refused(recorder_.product, true);
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_app_connect(app_, &record_); });
    EXPECT_EQ(status, KVT_ERR_USB_OPEN);
    EXPECT_EQ(err, "Failed to open device (VID=0483 PID=5750): NO_DEVICE\n");
    EXPECT_EQ(kvt_app_is_connected(app_), 0);
    EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(FacadeDevice, RawBytesPassThroughUnchanged) {
    int data_calls = 0;
    kvt_app_set_data_callback(app_, &count_data_call, &data_calls);
    ASSERT_EQ(kvt_app_connect(app_, &record_), KVT_OK);
    uint8_t frame[KVT_FRAME_SIZE];
    uint32_t frame_len = 0;
    ASSERT_EQ(kvt_usb_pack_query_dev_info(frame, &frame_len), KVT_OK);
    EXPECT_EQ(kvt_app_send(app_, frame, 0), KVT_ERR_INVALID_PARAM);
    ASSERT_EQ(kvt_app_send(app_, frame, static_cast<int32_t>(frame_len)), KVT_OK);

    uint8_t answer[KVT_FRAME_SIZE];
    int32_t len = sizeof answer;
    ASSERT_EQ(kvt_app_receive(app_, answer, &len, 500), KVT_OK);
    EXPECT_EQ(len, int32_t{kvt_emu::default_answer_length});
    EXPECT_EQ(answer[0], 0xF5);

    const auto frames = kvt_test::take_frames(recorder_.product);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, std::vector<uint8_t>(frame, frame + frame_len));

    // Nothing more to read: the failure is returned and the context stays connected.
    len = sizeof answer;
    EXPECT_EQ(kvt_app_receive(app_, answer, &len, 100), KVT_ERR_USB_IO);
    EXPECT_EQ(kvt_app_is_connected(app_), 1);
    EXPECT_EQ(kvt_app_process_events(app_, 5000), KVT_OK);
    kvt_app_disconnect(app_);
    EXPECT_EQ(data_calls, 0);
}

}  // namespace
