// The application facade without a device: its refusals, the connect paths that fail before a
// device is open, the version text and the event call. Runs in every lane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "kvt_comm.h"
#include "support/capture.h"

namespace {

// Drives the facade with no device open and checks its refusals, its connect failures and the
// silence of the connection callback. The fixture gives each of its tests a fresh context whose
// callback appends to a log, and begins with the device layer shut down, so a test that needs the
// layer calls kvt_app_init itself. A table of start orders then checks when the facade's clean-up
// may stop that layer. The version test works on a plain buffer and needs no context.
struct CallbackLog {
    std::vector<int32_t> states;
    // Being static, it converts to the plain function pointer that the facade takes, and the log
    // travels through user_data. The log must outlive the context, since destroying a connected
    // context also notifies.
    static void record(kvt_usb_device *, int32_t connected, void *user_data) {
        static_cast<CallbackLog *>(user_data)->states.push_back(connected);
    }
};

class Facade : public testing::Test {
protected:
    void SetUp() override {
        // The layer's state belongs to the process, not to the context, so an earlier test could
        // have left it up. ConnectBeforeInitIsRefusedByTheDeviceLayer would then no longer see
        // KVT_ERR_NOT_READY.
        kvt_comm_cleanup();
        ASSERT_EQ(kvt_app_create(&app_), KVT_OK);
        kvt_app_set_device_callback(app_, &CallbackLog::record, &log_);
    }
    void TearDown() override {
        // Also runs after a test that has destroyed the context itself. Such a test sets app_ to
        // null, and destroying null does nothing.
        kvt_app_destroy(app_);
        kvt_app_cleanup();
    }
    kvt_app *app_ = nullptr;
    CallbackLog log_;
};

TEST_F(Facade, ConnectBeforeInitIsRefusedByTheDeviceLayer) {
    kvt_device_info info;
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(kvt_app_connect(app_, &info), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_app_is_connected(app_), 0);
    EXPECT_TRUE(log_.states.empty());
}

TEST_F(Facade, ConnectToAbsentDeviceLeavesTheContextDisconnected) {
    ASSERT_EQ(kvt_app_init(), KVT_OK);
    kvt_device_info info;
    // A zeroed record names neither position nor serial number, which the USB transport reads as
    // any of the maker's devices. The expected KVT_ERR_USB_OPEN therefore relies on none being
    // attached.
    std::memset(&info, 0, sizeof info);
    kvt_status status = KVT_OK;
    // Keeps the transport's complaint out of the test output; the text is not compared here.
    kvt_test::capture_stderr([&] { status = kvt_app_connect(app_, &info); });
    EXPECT_EQ(status, KVT_ERR_USB_OPEN);
    EXPECT_EQ(kvt_app_is_connected(app_), 0);
    EXPECT_TRUE(log_.states.empty());
    kvt_device_info copy;
    // The record of a failed connect must not be kept as the connected device's information.
    EXPECT_EQ(kvt_app_get_device_info(app_, &copy), KVT_ERR_NOT_READY);
}

// The facade's init and clean-up cover the device layer, but the clean-up undoes only what its own
// init started: a layer that the whole-library init or the model layer's scan started stays up,
// and so does one that a later whole-library init relies on. Earlier versions shut it down in
// every case.
TEST_F(Facade, CleanupUndoesOnlyWhatItsInitStarted) {
    // Without a capture, a lambda converts to the function pointer type of the before and after
    // columns.
    const auto comm_init = [] { return kvt_comm_init(); };
    const struct {
        const char *name;
        kvt_status (*before)();  // started before the facade's init
        kvt_status (*after)();   // started after it
        kvt_status layer_after_cleanup;
    } cases[] = {
        {"facade alone", nullptr, nullptr, KVT_ERR_NOT_READY},
        {"kvt_comm_init first", comm_init, nullptr, KVT_OK},
        {"a model scan first",
         [] {
             kvt_model_entry entries[4];
             int32_t count = 4;
             return kvt_model_scan_devices(entries, &count);
         },
         nullptr, KVT_OK},
        {"kvt_comm_init after the facade's", nullptr, comm_init, KVT_OK},
    };
    // The scan serves as a probe for whether the layer is up. It must not start the layer itself,
    // or the first row could never see KVT_ERR_NOT_READY.
    const auto layer_status = [] {
        kvt_device_info infos[2];
        int32_t count = 2;
        return kvt_device_scan_usb(infos, &count);
    };
    for (const auto &c : cases) {
        // Each row starts with the layer down, whatever the fixture or the row before it left.
        kvt_comm_cleanup();
        if (c.before != nullptr) {
            ASSERT_EQ(c.before(), KVT_OK) << c.name;
        }
        ASSERT_EQ(kvt_app_init(), KVT_OK);
        if (c.after != nullptr) {
            ASSERT_EQ(c.after(), KVT_OK) << c.name;
        }
        // The layer has to be up here in every row, so that a refusal after the clean-up can only
        // come from the clean-up.
        EXPECT_EQ(layer_status(), KVT_OK) << c.name;
        kvt_app_cleanup();
        EXPECT_EQ(layer_status(), c.layer_after_cleanup) << c.name;
        // Rows expecting KVT_OK still have the layer up, and kvt_app_cleanup in TearDown would not
        // stop it.
        kvt_comm_cleanup();
    }
}

TEST_F(Facade, RefusalsWhileNotConnected) {
    uint8_t data[8] = {};
    int32_t len = sizeof data;
    kvt_device_info info;
    // Parameters are judged before the connection: a length of 0 gives KVT_ERR_INVALID_PARAM
    // although the context is not connected either.
    EXPECT_EQ(kvt_app_send(app_, data, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_send(app_, nullptr, 4), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_send(nullptr, data, 4), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_send(app_, data, 4), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_app_receive(app_, data, &len, 10), KVT_ERR_NOT_READY);
    // With a capacity of 8 the same call got as far as KVT_ERR_NOT_READY; a capacity of 0 is
    // refused earlier.
    len = 0;
    EXPECT_EQ(kvt_app_receive(app_, data, &len, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_receive(app_, data, nullptr, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_receive(app_, nullptr, &len, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_get_device_info(app_, &info), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_app_get_device_info(app_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_get_device_info(nullptr, &info), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_connect(app_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_connect(nullptr, &info), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_is_connected(nullptr), 0);
    EXPECT_EQ(kvt_app_create(nullptr), KVT_ERR_INVALID_PARAM);

    // Calls without a result ignore what they cannot use, and a disconnect in this state is silent.
    kvt_app_disconnect(app_);
    kvt_app_disconnect(nullptr);
    kvt_app_set_device_callback(nullptr, &CallbackLog::record, &log_);
    kvt_app_set_data_callback(nullptr, nullptr, nullptr);
    kvt_app_destroy(nullptr);
    EXPECT_TRUE(log_.states.empty());
}

TEST_F(Facade, DestroyingDisconnectedContextCallsNothing) {
    kvt_app_destroy(app_);
    // Keeps TearDown from destroying the same context twice.
    app_ = nullptr;
    EXPECT_TRUE(log_.states.empty());
}

TEST_F(Facade, ProcessEventsReturnsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // No event is pending, yet the 5000 ms must not be waited out. The bound of 500 ms leaves room
    // for a slow machine.
    EXPECT_EQ(kvt_app_process_events(app_, 5000), KVT_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(kvt_app_process_events(nullptr, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_TRUE(log_.states.empty());
}

TEST(FacadeVersion, TextIsCutToTheBuffer) {
    struct Case {
        int32_t size;
        const char *expected;
    };
    // The size counts the terminator: 5 leaves room for four characters, "1.0.", and 6 is the
    // first that holds all of "1.0.0". A cut text still returns KVT_OK.
    for (const Case &c : {Case{1, ""}, Case{3, "1."}, Case{5, "1.0."}, Case{6, "1.0.0"}, Case{16, "1.0.0"}}) {
        char buf[16];
        // The filler makes a missing or misplaced terminator show up in the comparison.
        std::memset(buf, 'x', sizeof buf);
        ASSERT_EQ(kvt_app_get_version(buf, c.size), KVT_OK) << c.size;
        EXPECT_STREQ(buf, c.expected) << c.size;
    }
    char buf[4] = "abc";
    EXPECT_EQ(kvt_app_get_version(buf, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_app_get_version(nullptr, 4), KVT_ERR_INVALID_PARAM);
    // A refused call leaves the buffer as it was, without even writing a terminator.
    EXPECT_STREQ(buf, "abc");
}

}  // namespace
