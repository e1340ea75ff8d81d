// Model handles without a device: the three constructors' contents, the accessors' check order,
// the parameter table and the refusals of the command exchange. Runs in every lane.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kvt_comm.h"

namespace {

// The model layer only stores the device given to kvt_model_create; a stand-in pointer that is
// never dereferenced serves where nothing is sent (zero-filled, so an unexpected transfer is
// refused by the transport as not open rather than sent anywhere).
kvt_usb_device *stand_in_device() {
    // Static storage keeps the pointer valid for as long as a handle holds it; a local array would
    // be gone once this function returned.
    alignas(8) static unsigned char storage[1024];
    return reinterpret_cast<kvt_usb_device *>(storage);
}

// Gives each test an initialised model layer and releases whatever handles the test made. The two
// helpers store their handle in a member, so it is destroyed even when an ASSERT leaves the test
// early. Call each helper at most once per test, because a second call would overwrite the pointer
// that TearDown needs.
class ModelHandles : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kvt_model_init(), KVT_OK); }
    void TearDown() override {
        // In each test here at least one of the two pointers is still null, so TearDown relies on
        // destroy accepting null. The handles go before the layer is cleaned up.
        kvt_model_destroy(created_);
        kvt_model_destroy(sn_only_);
        kvt_model_cleanup();
    }
    kvt_model_handle *create() {
        EXPECT_EQ(kvt_model_create(stand_in_device(), &created_), KVT_OK);
        return created_;
    }
    kvt_model_handle *sn_only(const char *serial) {
        EXPECT_EQ(kvt_model_create_sn_handle(serial, &sn_only_), KVT_OK);
        return sn_only_;
    }
    kvt_model_handle *created_ = nullptr;
    kvt_model_handle *sn_only_ = nullptr;
};

TEST_F(ModelHandles, CreateNeedsTheLayerFirstThenItsArguments) {
    kvt_model_cleanup();
    kvt_model_handle *handle = nullptr;
    // With the layer down, even two null arguments give NOT_READY, which shows that the layer's
    // state is checked before the arguments.
    EXPECT_EQ(kvt_model_create(nullptr, nullptr), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_model_create(stand_in_device(), &handle), KVT_ERR_NOT_READY);
    EXPECT_EQ(handle, nullptr);
    ASSERT_EQ(kvt_model_init(), KVT_OK);
    // A repeated init succeeds, so callers need not track whether the layer is already up.
    EXPECT_EQ(kvt_model_init(), KVT_OK);
    EXPECT_EQ(kvt_model_create(nullptr, &handle), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_create(stand_in_device(), nullptr), KVT_ERR_INVALID_PARAM);
}

TEST_F(ModelHandles, CreatedHandleIsNamedAfterTheMakerWithoutSerial) {
    kvt_model_handle *handle = create();
    // The serial buffer starts as "x" so that an empty result proves the call wrote to it.
    char name[64], sn[64] = "x";
    ASSERT_EQ(kvt_model_get_name(handle, name, sizeof name), KVT_OK);
    EXPECT_STREQ(name, "Korvanta Device");
    ASSERT_EQ(kvt_model_get_sn(handle, sn, sizeof sn), KVT_OK);
    EXPECT_STREQ(sn, "");

    char cut[5];
    ASSERT_EQ(kvt_model_get_name(handle, cut, sizeof cut), KVT_OK);
    EXPECT_STREQ(cut, "Korv");
    EXPECT_EQ(kvt_model_get_name(handle, nullptr, 5), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_get_name(handle, cut, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_get_sn(nullptr, cut, sizeof cut), KVT_ERR_INVALID_PARAM);
}

TEST_F(ModelHandles, ParameterTableHoldsValuesAndDescribesThem) {
    kvt_model_handle *handle = create();
    // Starting from 1 makes the zero read below proof that the slot itself holds 0. Index 255 is
    // the last valid one and 256 the first refused.
    uint32_t value = 1;
    ASSERT_EQ(kvt_model_get_param(handle, 255, &value), KVT_OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(kvt_model_get_param(handle, 256, &value), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_set_param(handle, 256, 1), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_get_param(handle, 0, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_set_param(nullptr, 0, 1), KVT_ERR_INVALID_PARAM);

    ASSERT_EQ(kvt_model_set_param(handle, 42, 0xDEADBEEFu), KVT_OK);
    // Neither save nor refresh may disturb the table: the value set before them must read back
    // unchanged afterwards.
    EXPECT_EQ(kvt_model_save(handle), KVT_OK);
    EXPECT_EQ(kvt_model_refresh(handle), KVT_OK);
    ASSERT_EQ(kvt_model_get_param(handle, 42, &value), KVT_OK);
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_EQ(kvt_model_save(nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_refresh(nullptr), KVT_ERR_INVALID_PARAM);

    kvt_model_param_info info;
    // The fill makes bytes the call leaves unwritten visible: memcmp covers the whole structure,
    // so the rest of the name field and any padding must come back as zero.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(kvt_model_get_param_info(handle, 7, &info), KVT_OK);
    unsigned char expected[sizeof info] = {};
    std::memcpy(expected, "Param_7", 7);
    // The expected bytes are laid out by offset: the name at 0, the value 7 at 64, four 0xFF bytes
    // from 76, and zeros elsewhere. Setting one byte for the 7 assumes little-endian order. Moving
    // or adding a field in kvt_model_param_info means updating these offsets.
    expected[64] = 7;
    std::memset(expected + 76, 0xFF, 4);
    EXPECT_EQ(std::memcmp(&info, expected, sizeof info), 0);
    ASSERT_EQ(kvt_model_get_param_info(handle, 255, &info), KVT_OK);
    EXPECT_STREQ(info.name, "Param_255");
    EXPECT_EQ(kvt_model_get_param_info(handle, 256, &info), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_get_param_info(handle, 0, nullptr), KVT_ERR_INVALID_PARAM);
}

TEST_F(ModelHandles, SerialNumberHandleCarriesOnlyItsSerial) {
    kvt_model_handle *refused = nullptr;
    EXPECT_EQ(kvt_model_create_sn_handle("", &refused), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_create_sn_handle(nullptr, &refused), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_create_sn_handle("SN", nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(refused, nullptr);

    // Works without the layer's flag, and keeps at most 63 characters.
    kvt_model_cleanup();
    const std::string long_serial(70, '7');
    kvt_model_handle *handle = sn_only(long_serial.c_str());
    char sn[80], name[8] = "x";
    ASSERT_EQ(kvt_model_get_sn(handle, sn, sizeof sn), KVT_OK);
    EXPECT_EQ(std::string(sn), long_serial.substr(0, 63));
    ASSERT_EQ(kvt_model_get_name(handle, name, sizeof name), KVT_OK);
    EXPECT_STREQ(name, "");

    uint32_t value = 0;
    // Index 255 is valid on a handle from kvt_model_create but refused here, so the answer depends
    // on the kind of handle and not only on the index. Save still succeeds on such a handle.
    for (uint32_t index : {0u, 1u, 255u}) {
        EXPECT_EQ(kvt_model_get_param(handle, index, &value), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(kvt_model_set_param(handle, index, 1), KVT_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(kvt_model_save(handle), KVT_OK);

    uint8_t response[KVT_FRAME_SIZE];
    int32_t response_len = 0;
    // All arguments are valid, so NOT_READY comes from the handle, which was made from a serial
    // number alone and has no device to send to. The response length must stay 0.
    EXPECT_EQ(kvt_model_send_usb_cmd(handle, KVT_CMD_GET_VERSION_INFO, nullptr, 0, response, &response_len, 100),
              KVT_ERR_NOT_READY);
    EXPECT_EQ(response_len, 0);
}

TEST_F(ModelHandles, CommandExchangeRefusesBadArgumentsFirst) {
    kvt_model_handle *handle = create();
    uint8_t response[KVT_FRAME_SIZE];
    int32_t response_len = 0;
    // One byte over the limit is the smallest payload that has to be refused.
    uint8_t payload[KVT_MODEL_PAYLOAD_MAX + 1] = {};
    EXPECT_EQ(kvt_model_send_usb_cmd(nullptr, 1, nullptr, 0, response, &response_len, 100), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_send_usb_cmd(handle, 1, nullptr, 0, nullptr, &response_len, 100), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_send_usb_cmd(handle, 1, nullptr, 0, response, nullptr, 100), KVT_ERR_INVALID_PARAM);
    // A frame for this payload would not fit; it is refused before anything is built or sent.
    EXPECT_EQ(kvt_model_send_usb_cmd(handle, 1, payload, sizeof payload, response, &response_len, 100),
              KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(response_len, 0);
}

TEST(ModelRegistry, ScanRefusesBadArgumentsAndOpenRefusesNulls) {
    kvt_model_entry entries[2];
    // The count goes in as the capacity of the array and comes back as the number of entries
    // found. A capacity of 0 is therefore a bad argument, not an empty result.
    int32_t count = 0;
    EXPECT_EQ(kvt_model_scan_devices(entries, &count), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_scan_devices(nullptr, &count), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_scan_devices(entries, nullptr), KVT_ERR_INVALID_PARAM);
    kvt_model_handle *handle = nullptr;
    EXPECT_EQ(kvt_model_open_by_sn(nullptr, &handle), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_open_by_sn("SN", nullptr), KVT_ERR_INVALID_PARAM);
    kvt_model_destroy(nullptr);
}

TEST(ModelRegistry, ScanWithoutTheMakersDevicesFindsNothingToOpen) {
    // The scan brings up the device layer itself.
    kvt_device_cleanup();
    kvt_model_entry entries[4];
    int32_t count = 4;
    ASSERT_EQ(kvt_model_scan_devices(entries, &count), KVT_OK);
    // Holds only on a machine with none of these products attached. Finding none is a success with
    // a count of 0, whereas opening an absent serial number is an error that leaves the handle
    // null.
    EXPECT_EQ(count, 0);
    kvt_model_handle *handle = nullptr;
    EXPECT_EQ(kvt_model_open_by_sn("ABSENT", &handle), KVT_ERR_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
    kvt_device_cleanup();
}

}  // namespace
