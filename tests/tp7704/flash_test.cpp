// The blocks the library keeps in the chip's flash, byte for byte: the EDID name list in table 6
// and the configuration block in the customer proprietary area; importing and exporting EDIDs.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "edid_check.h"
#include "support/capture.h"

namespace {

constexpr std::size_t name_list_block = 384;

// The emulated chip states its tables from the SDK's side; they hold what the library reads.
static_assert(EMU_RTICE_TABLE_SIZE == KVT_TP7704_EDID_READ_SIZE);
static_assert(sizeof(emu_rtice_chip::customer_area) == KVT_TP7704_CUSTOMER_AREA_SIZE);
static_assert(EMU_RTICE_FLASH_TABLES == KVT_TP7704_EDID_SLOT_COUNT + 1);  // the EDIDs and the name list

class ChipFlash : public chip_test::ConnectedChip {
protected:
    // Writes a name list through the library; names[i] names slot i.
    void write_names(const std::vector<std::string> &names) {
        char list[KVT_TP7704_EDID_NAME_LIST_SIZE] = {};
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::memcpy(list + i * KVT_TP7704_EDID_NAME_SIZE, names[i].data(),
                        std::min(names[i].size(), std::size_t{KVT_TP7704_EDID_NAME_SIZE}));
        }
        ASSERT_EQ(kvt_tp7704_rtice_set_edid_flash_name_list(handle_, list), KVT_OK);
    }

    std::vector<std::string> read_names() {
        char list[KVT_TP7704_EDID_NAME_LIST_SIZE];
        std::memset(list, 'x', sizeof list);
        EXPECT_EQ(kvt_tp7704_rtice_get_edid_flash_name_list(handle_, list), KVT_OK);
        std::vector<std::string> names;
        for (int i = 0; i < KVT_TP7704_EDID_SLOT_COUNT; ++i) names.emplace_back(list + i * KVT_TP7704_EDID_NAME_SIZE);
        return names;
    }

    std::vector<uint8_t> name_block() const { return {chip_->flash[6], chip_->flash[6] + name_list_block}; }
};

std::vector<uint8_t> edid_of(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> edid(size);
    for (std::size_t i = 0; i < size; ++i) edid[i] = static_cast<uint8_t>(seed + i * 13);
    return edid;
}

// ---- name list -----------------------------------------------------------------------------------

TEST_F(ChipFlash, EmptyNameListBlock) {
    write_names({});
    std::vector<uint8_t> expected(name_list_block, 0);
    expected[0] = 0xA5;
    expected[1] = 0x01;
    expected[382] = 0x00;  // checksum 0xA5 + 0x01
    expected[383] = 0xA6;
    EXPECT_EQ(name_block(), expected);
    EXPECT_EQ(emulator_.journal(), "AT_EDID_Flash_Set_table(6,384)\n");
}

TEST_F(ChipFlash, NameListBlockByteForByte) {
    const std::string full(32, 'F');
    write_names({"Factory", "", "Gaming 144Hz", "", "", full});
    std::vector<uint8_t> expected(name_list_block, 0);
    expected[0] = 0xA5;
    expected[1] = 0x01;
    std::memcpy(&expected[3], "Factory", 7);
    std::memcpy(&expected[3 + 64], "Gaming 144Hz", 12);
    std::memcpy(&expected[3 + 160], full.data(), 32);  // a full field has no terminator
    uint32_t sum = 0;
    for (std::size_t i = 0; i < 382; ++i) sum += expected[i];
    expected[382] = static_cast<uint8_t>(sum >> 8);
    expected[383] = static_cast<uint8_t>(sum);
    EXPECT_EQ(name_block(), expected);

    // As read, a 32-character name keeps its first 31 characters.
    EXPECT_EQ(read_names(), (std::vector<std::string>{"Factory", "", "Gaming 144Hz", "", "", std::string(31, 'F')}));
    EXPECT_NE(emulator_.journal().find("AT_EDID_Flash_Get_table(6,384)\n"), std::string::npos);
}

TEST_F(ChipFlash, NameListWithoutStartByteIsABadResponse) {
    chip_->flash[6][0] = 0x00;
    char list[KVT_TP7704_EDID_NAME_LIST_SIZE];
    std::memset(list, 'x', sizeof list);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_flash_name_list(handle_, list), KVT_ERR_BAD_RESPONSE);
    EXPECT_EQ(list[0], 'x');
    EXPECT_EQ(list[sizeof list - 1], 'x');
    const auto edid = edid_of(128, 1);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, "A", edid.data(), 128, nullptr), KVT_ERR_BAD_RESPONSE);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, KVT_TP7704_EDID_SLOT_AUTO, "A", edid.data(), 128, nullptr),
              KVT_ERR_BAD_RESPONSE);
    EXPECT_EQ(emulator_.journal().find("Set_table"), std::string::npos);

    // Writing a list mends it.
    write_names({"Base"});
    uint8_t slot = 0;
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, KVT_TP7704_EDID_SLOT_AUTO, "A", edid.data(), 128, &slot),
              KVT_OK);
    EXPECT_EQ(slot, 1);
}

TEST_F(ChipFlash, NameListWithWrongChecksumReadsAsEmpty) {
    write_names({"Zero", "One", "Two"});
    chip_->flash[6][383] ^= 0x01;
    EXPECT_EQ(read_names(), std::vector<std::string>(6, ""));

    // An import then finds slot 1 free, and the list written back holds only the new name.
    const auto edid = edid_of(256, 9);
    uint8_t slot = 0;
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, KVT_TP7704_EDID_SLOT_AUTO, "New", edid.data(), 256, &slot),
              KVT_OK);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(read_names(), (std::vector<std::string>{"", "New", "", "", "", ""}));
    EXPECT_EQ(std::memcmp(chip_->flash[1], edid.data(), 256), 0);
}

// One short or torn read of the block must not pass for a list that was never written: a block
// that fails its checksum is read once more, and only a second failure reads as six empty names.
// Earlier versions believed the first read, so one torn read wiped every name on the next import.
struct TornReadCase {
    int short_reads;  // reads of the block that deliver only its first 100 bytes
    bool names_survive;
    const char *before;  // what earlier versions gave
};

class ChipFlashTornRead : public ChipFlash, public testing::WithParamInterface<TornReadCase> {};

TEST_P(ChipFlashTornRead, NameListIsReadAgainBeforeItCountsAsEmpty) {
    const TornReadCase c = GetParam();
    const std::vector<std::string> stored{"Zero", "One", "Two", "", "", ""};
    write_names(stored);
    const int reads = c.short_reads == 0 ? 1 : 2;
    std::string expected_reads;
    for (int i = 0; i < reads; ++i) expected_reads += "AT_EDID_Flash_Get_table(6,384)\n";

    emulator_.short_flash_reads(c.short_reads, 100);
    emulator_.clear_journal();
    EXPECT_EQ(read_names(), c.names_survive ? stored : std::vector<std::string>(6, ""))
        << "earlier versions: " << c.before;
    EXPECT_EQ(emulator_.journal(), expected_reads);

    // The automatic import takes the first free slot of the list as stored, and keeps its names.
    const auto edid = edid_of(128, 4);
    const std::vector<uint8_t> slot1_before(chip_->flash[1], chip_->flash[1] + 128);
    emulator_.short_flash_reads(c.short_reads, 100);
    emulator_.clear_journal();
    uint8_t slot = 0;
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, KVT_TP7704_EDID_SLOT_AUTO, "New", edid.data(), 128, &slot),
              KVT_OK);
    EXPECT_EQ(emulator_.journal().substr(0, expected_reads.size()), expected_reads);
    if (c.names_survive) {
        EXPECT_EQ(slot, 3) << "earlier versions: " << c.before;
        EXPECT_EQ(read_names(), (std::vector<std::string>{"Zero", "One", "Two", "New", "", ""}));
        EXPECT_EQ(std::vector<uint8_t>(chip_->flash[1], chip_->flash[1] + 128), slot1_before);
    } else {
        // Wrong twice: the block was never written whole, as when the checksum is wrong for good.
        EXPECT_EQ(slot, 1);
        EXPECT_EQ(read_names(), (std::vector<std::string>{"", "New", "", "", "", ""}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipFlashTornRead,
    testing::Values(TornReadCase{0, true, "the same"},
                    TornReadCase{1, true, "six empty names; the import chose slot 1 and left only its name"},
                    TornReadCase{2, false, "the same"}));

// ---- import --------------------------------------------------------------------------------------

// The import changes the target slot's 32-byte field and nothing else of the block as read: a
// 32-character name elsewhere keeps its last character, and the version and the bytes after the
// names stay. Earlier versions rewrote the whole list from the names as read (31 characters each), with
// version 0x01 0x00 and zeros after the names.
TEST_F(ChipFlash, ImportChangesOnlyItsOwnSlotsName) {
    const std::string full(32, 'F');
    write_names({"Zero", full, "", "", "", full});
    uint8_t *block = chip_->flash[6];
    block[2] = 0x07;    // a later version of the list
    block[300] = 0x5A;  // a byte after the names
    uint32_t sum = 0;
    for (std::size_t i = 0; i < 382; ++i) sum += block[i];
    block[382] = static_cast<uint8_t>(sum >> 8);
    block[383] = static_cast<uint8_t>(sum);
    std::vector<uint8_t> expected = name_block();

    const auto edid = edid_of(256, 2);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 2, "Two", edid.data(), 256, nullptr), KVT_OK);
    std::memcpy(&expected[3 + 64], "Two", 3);
    sum = 0;
    for (std::size_t i = 0; i < 382; ++i) sum += expected[i];
    expected[382] = static_cast<uint8_t>(sum >> 8);
    expected[383] = static_cast<uint8_t>(sum);
    EXPECT_EQ(name_block(), expected);

    // An import that renames a slot clears its whole field first.
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, "One", edid.data(), 256, nullptr), KVT_OK);
    EXPECT_EQ(read_names(), (std::vector<std::string>{"Zero", "One", "Two", "", "", std::string(31, 'F')}));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(block + 3 + 5 * 32), 32), full);
    EXPECT_EQ(block[2], 0x07);
    EXPECT_EQ(block[300], 0x5A);
}

TEST_F(ChipFlash, AutomaticImportTakesTheFirstFreeSlotFromOne) {
    write_names({"", "One", "Two"});
    const auto edid = edid_of(384, 3);
    uint8_t slot = 0;
    emulator_.clear_journal();
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, KVT_TP7704_EDID_SLOT_AUTO, "Three", edid.data(), 384, &slot),
              KVT_OK);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(emulator_.journal(),
              "AT_EDID_Flash_Get_table(6,384)\nAT_EDID_Flash_Set_table(3,384)\nAT_EDID_Flash_Set_table(6,384)\n");
    EXPECT_EQ(read_names(), (std::vector<std::string>{"", "One", "Two", "Three", "", ""}));
    EXPECT_EQ(std::memcmp(chip_->flash[3], edid.data(), 384), 0);
}

TEST_F(ChipFlash, AutomaticImportNeverChoosesSlotZero) {
    write_names({"", "1", "2", "3", "4", "5"});
    const auto edid = edid_of(128, 0);
    uint8_t slot = 99;
    emulator_.clear_journal();
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, KVT_TP7704_EDID_SLOT_AUTO, "X", edid.data(), 128, &slot),
              KVT_ERR_NO_FREE_SLOT);
    EXPECT_EQ(slot, 99);
    EXPECT_EQ(emulator_.journal(), "AT_EDID_Flash_Get_table(6,384)\n");
}

TEST_F(ChipFlash, ImportIntoAGivenSlot) {
    write_names({"Zero", "One"});
    const auto edid = edid_of(512, 5);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 0, "Mine", edid.data(), 512, nullptr), KVT_OK);
    EXPECT_EQ(std::memcmp(chip_->flash[0], edid.data(), 512), 0);
    // A null name empties the slot's name: the slot counts as free afterwards.
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, nullptr, edid.data(), 128, nullptr), KVT_OK);
    EXPECT_EQ(read_names(), (std::vector<std::string>{"Mine", "", "", "", "", ""}));
    uint8_t slot = 0;
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, KVT_TP7704_EDID_SLOT_AUTO, "Again", edid.data(), 128, &slot),
              KVT_OK);
    EXPECT_EQ(slot, 1);
}

TEST_F(ChipFlash, ImportRefusals) {
    write_names({});
    const auto edid = edid_of(512, 0);
    const std::string name31(31, 'n');
    const std::string name32(32, 'n');
    emulator_.clear_journal();
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 6, "A", edid.data(), 128, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 254, "A", edid.data(), 128, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, name32.c_str(), edid.data(), 128, nullptr),
              KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, "A", edid.data(), 300, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, "A", nullptr, 128, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(nullptr, 1, "A", edid.data(), 128, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(emulator_.journal().find("Set_table"), std::string::npos);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 2, name31.c_str(), edid.data(), 128, nullptr), KVT_OK);
    EXPECT_EQ(read_names()[2], name31);
}

TEST_F(ChipFlash, ImportIsNotUndone) {
    write_names({"Zero", "One"});
    const auto edid = edid_of(128, 7);
    // The EDID write fails: the name list is not touched.
    emulator_.force_result("AT_EDID_Flash_Set_table", 1, 0);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, "New", edid.data(), 128, nullptr), KVT_ERR_CHIP_SDK);
    emulator_.force_result(nullptr, 0, 0);
    EXPECT_EQ(read_names()[1], "One");
    // The name list write fails: the slot holds the new EDID under its old name.
    emulator_.force_result("AT_EDID_Flash_Set_table", 1, 1);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(handle_, 1, "New", edid.data(), 128, nullptr), KVT_ERR_CHIP_SDK);
    emulator_.force_result(nullptr, 0, 0);
    EXPECT_EQ(std::memcmp(chip_->flash[1], edid.data(), 128), 0);
    EXPECT_EQ(read_names()[1], "One");
}

// ---- export --------------------------------------------------------------------------------------

TEST_F(ChipFlash, ExportLengthComesFromTheExtensionCount) {
    const struct {
        uint8_t extensions;
        uint32_t length;
    } cases[] = {{0, 128}, {1, 256}, {2, 384}, {3, 512}, {5, 512}, {255, 512}};
    for (const auto &c : cases) {
        std::memset(chip_->flash[4], 0x3C, 512);
        chip_->flash[4][126] = c.extensions;
        std::vector<uint8_t> buffer(600, 0);
        uint32_t length = 0;
        EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(handle_, 4, buffer.data(), 600, &length), KVT_OK);
        EXPECT_EQ(length, c.length) << int{c.extensions};
        // All 512 bytes stay in the buffer, whatever the length.
        EXPECT_EQ(std::memcmp(buffer.data(), chip_->flash[4], 512), 0);
        EXPECT_EQ(buffer[512], 0);
    }
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(handle_, 4, buffer.data(), 512, nullptr), KVT_OK);
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(handle_, 4, buffer.data(), 511, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(handle_, 6, buffer.data(), 512, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(handle_, 0, nullptr, 512, nullptr), KVT_ERR_INVALID_PARAM);
    emulator_.force_result("AT_EDID_Flash_Get_table", 1, 0);
    uint32_t length = 77;
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(handle_, 0, buffer.data(), 512, &length), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(length, 77U);
}

// kvtctl measures the EDID of a receiver's table with the decoder's rule; it gives a slot's table
// the length the library's export does.
TEST_F(ChipFlash, ExportLengthAgreesWithTheDecodersRule) {
    std::vector<uint8_t> buffer(KVT_TP7704_EDID_READ_SIZE);
    for (int extensions = 0; extensions <= 255; ++extensions) {
        std::memset(chip_->flash[2], 0, sizeof chip_->flash[2]);
        chip_->flash[2][edid::extension_count_offset] = static_cast<uint8_t>(extensions);
        uint32_t length = 0;
        ASSERT_EQ(
            kvt_tp7704_rtice_export_edid_flash(handle_, 2, buffer.data(), static_cast<int32_t>(buffer.size()), &length),
            KVT_OK);
        EXPECT_EQ(length, edid::length_in_table(buffer.data(), buffer.size())) << extensions;
    }
}

// ---- configuration data --------------------------------------------------------------------------

std::vector<uint8_t> config_block(std::initializer_list<uint8_t> data) {
    std::vector<uint8_t> block(32, 0);
    block[0] = 0xA5;
    block[1] = 0x01;
    std::copy(data.begin(), data.end(), block.begin() + 3);
    return block;
}

TEST_F(ChipFlash, ConfigurationBlockByteForByte) {
    const struct {
        std::vector<uint8_t> data;
        uint8_t high, low;
    } cases[] = {{{0, 0}, 0x00, 0xA6}, {{0x41, 0x42}, 0x01, 0x29}};
    for (const auto &c : cases) {
        EXPECT_EQ(kvt_tp7704_rtice_set_config_data(handle_, c.data.data(), static_cast<int32_t>(c.data.size())),
                  KVT_OK);
        std::vector<uint8_t> expected = config_block({});
        std::copy(c.data.begin(), c.data.end(), expected.begin() + 3);
        expected[30] = c.high;
        expected[31] = c.low;
        EXPECT_EQ(std::vector<uint8_t>(chip_->customer_area, chip_->customer_area + 32), expected);
    }
}

TEST_F(ChipFlash, ConfigurationDataReadsTheWholeField) {
    const uint8_t data[] = {5, 2};
    ASSERT_EQ(kvt_tp7704_rtice_set_config_data(handle_, data, 2), KVT_OK);
    uint8_t read[40];
    std::memset(read, 0xEE, sizeof read);
    uint32_t length = 0;
    uint16_t version = 0;
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 27, &length, &version), KVT_OK);
    EXPECT_EQ(length, 27U);
    EXPECT_EQ(version, 0x0100);
    std::vector<uint8_t> expected(27, 0);
    expected[0] = 5;
    expected[1] = 2;
    EXPECT_EQ(std::vector<uint8_t>(read, read + 27), expected);
    EXPECT_EQ(read[27], 0xEE);

    std::memset(read, 0xEE, sizeof read);
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 40, &length, nullptr), KVT_OK);
    EXPECT_EQ(length, 27U);
    EXPECT_EQ(read[27], 0xEE);
    std::memset(read, 0xEE, sizeof read);
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 1, &length, nullptr), KVT_OK);
    EXPECT_EQ(length, 1U);
    EXPECT_EQ(read[0], 5);
    EXPECT_EQ(read[1], 0xEE);
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 2, nullptr, nullptr), KVT_OK);
}

TEST_F(ChipFlash, ConfigurationVersionIsReadFromTheBlock) {
    std::vector<uint8_t> block = config_block({9});
    block[1] = 0x02;
    block[2] = 0x03;
    uint32_t sum = 0;
    for (int i = 0; i < 30; ++i) sum += block[i];
    block[30] = static_cast<uint8_t>(sum >> 8);
    block[31] = static_cast<uint8_t>(sum);
    ASSERT_EQ(kvt_tp7704_rtice_set_customer_proprietary(handle_, block.data(), 32), KVT_OK);
    uint8_t read[27];
    uint16_t version = 0;
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 27, nullptr, &version), KVT_OK);
    EXPECT_EQ(version, 0x0203);
    EXPECT_EQ(read[0], 9);
}

TEST_F(ChipFlash, DamagedConfigurationBlocksAreBadResponses) {
    uint8_t raw[32];
    std::memset(raw, 0x11, sizeof raw);  // a raw write that does not start with 0xA5
    ASSERT_EQ(kvt_tp7704_rtice_set_customer_proprietary(handle_, raw, 32), KVT_OK);
    uint8_t read[27];
    std::memset(read, 0xEE, sizeof read);
    uint32_t length = 77;
    uint16_t version = 77;
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 27, &length, &version), KVT_ERR_BAD_RESPONSE);

    const uint8_t data[] = {1, 2, 3};
    ASSERT_EQ(kvt_tp7704_rtice_set_config_data(handle_, data, 3), KVT_OK);
    chip_->customer_area[31] ^= 0x80;
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 27, &length, &version), KVT_ERR_BAD_RESPONSE);
    EXPECT_EQ(read[0], 0xEE);
    EXPECT_EQ(length, 77U);
    EXPECT_EQ(version, 77);
}

TEST_F(ChipFlash, ConfigurationDataSizes) {
    const std::vector<uint8_t> data(28, 0x5A);
    emulator_.clear_journal();
    EXPECT_EQ(kvt_tp7704_rtice_set_config_data(handle_, data.data(), 28), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_set_config_data(handle_, data.data(), 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_set_config_data(handle_, nullptr, 2), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_set_config_data(nullptr, data.data(), 2), KVT_ERR_INVALID_PARAM);
    uint8_t read[27];
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, read, 0, nullptr, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, nullptr, 27, nullptr, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(emulator_.journal(), "");
    EXPECT_EQ(kvt_tp7704_rtice_set_config_data(handle_, data.data(), 27), KVT_OK);
    EXPECT_EQ(std::memcmp(chip_->customer_area + 3, data.data(), 27), 0);
}

}  // namespace
