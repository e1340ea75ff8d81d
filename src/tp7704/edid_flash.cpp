// The EDID flash slots: the name list kept in flash table 6, importing an EDID into a slot with
// its name (or into the first free slot), and exporting a slot's EDID with its length.
#include <cstring>

#include "kvt_comm.h"
#include "tp7704/rtice_block.h"
#include "tp7704/rtice_calls.h"

using namespace kvt::rtice;

namespace {

constexpr uint8_t name_list_table = 6;
constexpr std::size_t name_list_block_size = 384;
constexpr std::size_t names_offset = block_header_size;
constexpr std::size_t slot_count = KVT_TP7704_EDID_SLOT_COUNT;
constexpr std::size_t name_size = KVT_TP7704_EDID_NAME_SIZE;
constexpr uint8_t choose_free_slot = KVT_TP7704_EDID_SLOT_AUTO;
constexpr int32_t slot_size = KVT_TP7704_EDID_READ_SIZE;
constexpr uint32_t edid_block_size = 128;
constexpr std::size_t extension_count_offset = 126;  // VESA E-EDID base block: extension count

char *name_field(char *names, std::size_t slot) { return names + slot * name_size; }

uint8_t *block_field(uint8_t *block, std::size_t slot) { return block + names_offset + slot * name_size; }

kvt_status read_block_once(uint8_t *block) {
    std::memset(block, 0, name_list_block_size);
    const kvt_status read =
        call_status<Entry::AT_EDID_Flash_Get_table>(name_list_table, block, static_cast<int32_t>(name_list_block_size));
    if (read != KVT_OK) return read;
    return block[0] == block_start ? KVT_OK : KVT_ERR_BAD_RESPONSE;
}

// Reads the name-list block. A block that fails its checksum is read a second time before it is
// believed: one short or torn read must not pass for a list that was never written, or the next
// import would take slot 1 and write a list that names nothing else. A block that fails twice
// was never written whole and becomes the list with every slot unnamed.
kvt_status read_name_block(uint8_t *block) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const kvt_status read = read_block_once(block);
        if (read != KVT_OK) return read;
        if (block_checksum_matches(block, name_list_block_size)) return KVT_OK;
    }
    block_begin(block, name_list_block_size);
    return KVT_OK;
}

kvt_status write_name_block(uint8_t *block) {
    block_seal(block, name_list_block_size);
    return call_status<Entry::AT_EDID_Flash_Set_table>(name_list_table, static_cast<const uint8_t *>(block),
                                                       static_cast<int32_t>(name_list_block_size));
}

}  // namespace

extern "C" {

kvt_status kvt_tp7704_rtice_get_edid_flash_name_list(kvt_model_handle *handle, char *names) {
    if (const kvt_status s = feature_guard(handle, names != nullptr); s != KVT_OK) return s;
    uint8_t block[name_list_block_size];
    const kvt_status read = read_name_block(block);
    if (read != KVT_OK) return read;
    for (std::size_t slot = 0; slot < slot_count; ++slot) {
        char *field = name_field(names, slot);
        std::memcpy(field, block_field(block, slot), name_size);
        field[name_size - 1] = '\0';
    }
    return KVT_OK;
}

kvt_status kvt_tp7704_rtice_set_edid_flash_name_list(kvt_model_handle *handle, const char *names) {
    if (const kvt_status s = feature_guard(handle, names != nullptr); s != KVT_OK) return s;
    uint8_t block[name_list_block_size];
    block_begin(block, sizeof block);
    for (std::size_t slot = 0; slot < slot_count; ++slot) {
        const char *field = names + slot * name_size;
        // A name may fill its field; it then has no terminator.
        std::size_t length = 0;
        while (length < name_size && field[length] != '\0') ++length;
        std::memcpy(block_field(block, slot), field, length);
    }
    return write_name_block(block);
}

kvt_status kvt_tp7704_rtice_import_edid_flash(kvt_model_handle *handle, uint8_t slot, const char *name,
                                              const uint8_t *edid, uint32_t edid_size, uint8_t *chosen_slot) {
    if (handle == nullptr || edid == nullptr || !valid_edid_size(edid_size)) return KVT_ERR_INVALID_PARAM;
    if (name != nullptr && std::strlen(name) >= name_size) return KVT_ERR_INVALID_PARAM;

    // The import works on the block as read: only the target slot's field changes, so every other
    // name keeps all its 32 characters and every other byte stays as it was.
    if (const kvt_status s = feature_guard(handle, true); s != KVT_OK) return s;
    uint8_t block[name_list_block_size];
    const kvt_status listed = read_name_block(block);
    if (listed != KVT_OK) return listed;

    if (slot == choose_free_slot) {
        // Slot 0 holds the factory EDID and is never chosen on the caller's behalf.
        uint8_t free_slot = 0;
        for (std::size_t candidate = 1; candidate < slot_count && free_slot == 0; ++candidate) {
            if (block_field(block, candidate)[0] == 0) free_slot = static_cast<uint8_t>(candidate);
        }
        if (free_slot == 0) return KVT_ERR_NO_FREE_SLOT;
        slot = free_slot;
    } else if (slot >= slot_count) {
        return KVT_ERR_INVALID_PARAM;
    }

    const kvt_status written =
        kvt_tp7704_rtice_set_edid_flash_table(handle, slot, edid, static_cast<int32_t>(edid_size));
    if (written != KVT_OK) return written;

    uint8_t *field = block_field(block, slot);
    std::memset(field, 0, name_size);
    if (name != nullptr) std::memcpy(field, name, std::strlen(name));
    const kvt_status renamed = write_name_block(block);
    if (renamed != KVT_OK) return renamed;

    if (chosen_slot != nullptr) *chosen_slot = slot;
    return KVT_OK;
}

kvt_status kvt_tp7704_rtice_export_edid_flash(kvt_model_handle *handle, uint8_t slot, uint8_t *buffer, int32_t size,
                                              uint32_t *edid_length) {
    if (handle == nullptr || buffer == nullptr || size < slot_size) return KVT_ERR_INVALID_PARAM;
    if (slot >= slot_count) return KVT_ERR_INVALID_PARAM;
    const kvt_status read = kvt_tp7704_rtice_get_edid_flash_table(handle, slot, buffer, size);
    if (read != KVT_OK) return read;
    if (edid_length != nullptr) {
        // The size the EDID claims: its base block and the extension blocks it counts.
        const uint32_t length = (static_cast<uint32_t>(buffer[extension_count_offset]) + 1U) * edid_block_size;
        *edid_length = length > static_cast<uint32_t>(slot_size) ? static_cast<uint32_t>(slot_size) : length;
    }
    return KVT_OK;
}

}  // extern "C"
