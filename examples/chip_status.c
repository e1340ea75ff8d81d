/* chip_status: the capture chip's side of a capture device: the HDMI input's timing and the EDID
 * flash slots.
 *
 *   usage: chip_status [SERIAL]     without SERIAL, the first capture device attached
 *
 * The chip is reached through the chip SDK by serial number alone: a handle that carries nothing
 * but the serial number serves, and the product's USB interface stays free for other programs. */
#include <stdio.h>
#include <string.h>

#include <kvt_comm.h>

/* Copies the serial number of the first attached capture device into serial; 0 when there is none. */
static int find_capture_device(char *serial, size_t size) {
    static kvt_model_entry products[KVT_MODEL_TABLE_SIZE];
    int32_t count = KVT_MODEL_TABLE_SIZE;
    const kvt_model_type capture = kvt_model_detect_type("TP7704");
    int32_t i;
    if (kvt_model_scan_devices(products, &count) != KVT_OK) return 0;
    for (i = 0; i < count; ++i) {
        const kvt_device_info *info = &products[i].info;
        if (products[i].model_type != capture) continue;
        /* The USB serial number when the scan has one, as the library's own lookup prefers it. */
        snprintf(serial, size, "%s", info->usb_serial[0] != '\0' ? info->usb_serial : info->serial_number);
        return 1;
    }
    return 0;
}

static void print_timing(const kvt_tp7704_timing_info *timing) {
    kvt_tp7704_timing_text text;
    kvt_tp7704_format_timing(timing, &text);
    printf("input: %s\n", text.summary);
    printf("  resolution %s, %s, %s Hz, HDR %s, port %s, HDCP %s\n", text.resolution,
           text.scan == 'i' ? "interlaced" : "progressive", text.refresh, text.hdr, text.port, text.hdcp);
}

/* names: the chip's name list, one NUL-terminated field of KVT_TP7704_EDID_NAME_SIZE bytes per
 * slot; an empty field marks a free slot. */
static void print_slots(const char *names, uint8_t default_slot) {
    int slot;
    printf("EDID slots:\n");
    for (slot = 0; slot < KVT_TP7704_EDID_SLOT_COUNT; ++slot) {
        const char *name = names + slot * KVT_TP7704_EDID_NAME_SIZE;
        printf("  %d %s%s\n", slot, name[0] != '\0' ? name : "(free)", slot == default_slot ? "  [default]" : "");
    }
}

int main(int argc, char **argv) {
    char serial[64];
    kvt_model_handle *chip = NULL;
    kvt_tp7704_timing_info timing;
    char names[KVT_TP7704_EDID_NAME_LIST_SIZE];
    uint8_t default_slot = 0;
    int opened = 0;
    kvt_status status = kvt_comm_init();

    if (status == KVT_OK && argc > 1) {
        snprintf(serial, sizeof serial, "%s", argv[1]);
    } else if (status == KVT_OK && !find_capture_device(serial, sizeof serial)) {
        fprintf(stderr, "chip_status: no capture device is attached\n");
        return 1;
    }

    if (status == KVT_OK) status = kvt_model_create_sn_handle(serial, &chip);
    if (status == KVT_OK) status = kvt_tp7704_rtice_open(chip); /* loads the chip SDK the first time */
    opened = status == KVT_OK;
    if (status == KVT_OK) status = kvt_tp7704_rtice_get_hdmirx_timing(chip, &timing);
    if (status == KVT_OK) status = kvt_tp7704_rtice_get_edid_flash_name_list(chip, names);
    if (status == KVT_OK) status = kvt_tp7704_rtice_get_edid_flash_default(chip, &default_slot);

    if (status == KVT_OK) {
        printf("capture device %s\n", serial);
        print_timing(&timing);
        print_slots(names, default_slot);
    } else {
        fprintf(stderr, "chip_status: the chip of %s failed with status %d\n", serial, (int)status);
    }

    if (opened) kvt_tp7704_rtice_close(chip);
    kvt_model_destroy(chip);
    kvt_comm_cleanup();
    return status == KVT_OK ? 0 : 1;
}
