// Whole-library init and cleanup without a device: the order of the sequences the host may call
// and what they leave alone. Runs in every lane.
#include <gtest/gtest.h>

#include "kvt_comm.h"

namespace {

// The model layer only stores the device given to kvt_model_create; a stand-in pointer that is
// never dereferenced serves where nothing is sent.
kvt_usb_device *stand_in_device() {
    alignas(8) static unsigned char storage[64];
    return reinterpret_cast<kvt_usb_device *>(storage);
}

bool device_layer_ready() {
    kvt_device_info infos[4];
    int32_t count = 4;
    return kvt_device_scan_usb(infos, &count) != KVT_ERR_NOT_READY;
}

bool model_layer_ready() {
    kvt_model_handle *handle = nullptr;
    const kvt_status status = kvt_model_create(stand_in_device(), &handle);
    kvt_model_destroy(handle);
    return status == KVT_OK;
}

class Lifecycle : public testing::Test {
protected:
    void SetUp() override { kvt_comm_cleanup(); }
    void TearDown() override {
        kvt_comm_cleanup();
        kvt_set_log_level(KVT_LOG_INFO);
    }
};

TEST_F(Lifecycle, CleanupWithoutInitDoesNothing) {
    kvt_comm_cleanup();
    kvt_comm_cleanup();
    EXPECT_FALSE(device_layer_ready());
    EXPECT_FALSE(model_layer_ready());
}

TEST_F(Lifecycle, InitTwiceThenCleanupThenInitAgain) {
    EXPECT_EQ(kvt_comm_init(), KVT_OK);
    EXPECT_EQ(kvt_comm_init(), KVT_OK);
    EXPECT_TRUE(device_layer_ready());
    EXPECT_TRUE(model_layer_ready());

    kvt_comm_cleanup();
    EXPECT_FALSE(device_layer_ready());
    EXPECT_FALSE(model_layer_ready());

    EXPECT_EQ(kvt_comm_init(), KVT_OK);
    EXPECT_TRUE(device_layer_ready());
    EXPECT_TRUE(model_layer_ready());
}

TEST_F(Lifecycle, LogLevelSurvivesInitAndCleanup) {
    kvt_set_log_level(KVT_LOG_VERBOSE);
    ASSERT_EQ(kvt_comm_init(), KVT_OK);
    EXPECT_EQ(kvt_get_log_level(), KVT_LOG_VERBOSE);
    kvt_comm_cleanup();
    EXPECT_EQ(kvt_get_log_level(), KVT_LOG_VERBOSE);
}

TEST_F(Lifecycle, HandlesOutliveCleanup) {
    ASSERT_EQ(kvt_comm_init(), KVT_OK);
    kvt_model_handle *handle = nullptr;
    ASSERT_EQ(kvt_model_create_sn_handle("SN-1", &handle), KVT_OK);
    kvt_comm_cleanup();
    char sn[16];
    EXPECT_EQ(kvt_model_get_sn(handle, sn, sizeof sn), KVT_OK);
    EXPECT_STREQ(sn, "SN-1");
    kvt_model_destroy(handle);
}

}  // namespace
