/* A plain C99 host of the byte-level codecs: the public header alone and the shared library.
 * It checks record layouts and worked examples and prints one line per failed check to stderr. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "kvt_comm.h"
#include "c_check.h"

/* Calls the library's packers, parsers and formatters on fixed inputs and compares the results
   with known bytes, texts and struct offsets, with no device involved. Each group of checks is
   independent and keeps its buffers on its own stack, though within a group later checks often
   reuse what earlier ones produced. A failed check is counted and the run continues, so one run
   reports every mismatch, and main turns the count into the exit status. */
static void check_command_frames(void) {
    static const uint8_t header[] = {0xA5, 0x6C, 0x18, 0x02, 0x81, 0x01, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14};
    static const uint8_t response[32] = {0xF5, 0xA5, 0x6C, 0x5F, 0, 0, 0, 0, 1, 2, 0xAA, 0xBB, 3, 4, 5,
                                         0,    6,    7,    8,    9, 0, 0, 1, 0, 2, 0,    0,    0, 0, 1};
    static const uint8_t name_response[32] = {0xF5, 0xA5, 0x6C, 0x5F, 0,   0,   0,   0,   'S',
                                              't',  'u',  'd',  'i',  'o', ' ', 'A', ' ', ' '};
    uint8_t frame[KVT_FRAME_SIZE];
    uint32_t length = 0;
    uint32_t sum = 0;
    size_t i;
    kvt_version_info info;
    char name[5];

    /* The host reads the struct's fields directly, so its compiler must lay them out at these
       offsets. An odd size of 83 also shows that no padding was added at the end. */
    CHECK(sizeof(kvt_version_info) == 83);
    CHECK(offsetof(kvt_version_info, extra) == 80 && offsetof(kvt_version_info, controllable) == 82);

    /* The tag is random: check the fixed bytes and that the checksum covers it. */
    CHECK(kvt_usb_pack_query_dev_info(frame, &length) == KVT_OK);
    CHECK(length == KVT_FRAME_SIZE);
    CHECK(memcmp(frame, header, sizeof header) == 0);
    CHECK(frame[19] == 0 && frame[20] == 0);
    /* The sum covers bytes 0 to 532 and can reach 533 * 255 = 135915, more than 16 bits hold. Only
       its low 16 bits are stored, low byte first. */
    for (i = 0; i < 533; ++i) sum += frame[i];
    CHECK(frame[533] == (sum & 0xFF) && frame[534] == ((sum >> 8) & 0xFF) && frame[535] == 0xAE);
    CHECK(kvt_usb_pack_query_dev_info(NULL, &length) == KVT_ERR_INVALID_PARAM);

    CHECK(kvt_usb_parse_dev_info_response(response, sizeof response, &info) == KVT_OK);
    /* A fourth part of 0 is not shown: 3, 4, 5, 0 reads "V3.4.5", while 6, 7, 8, 9 keeps all four.
       Zeros in front stay, as in "V0.0.1". */
    CHECK(strcmp(info.version[0], "V1.2") == 0 && strcmp(info.version[1], "V3.4.5") == 0);
    CHECK(strcmp(info.version[2], "V6.7.8.9") == 0 && strcmp(info.version[3], "V0.0.1") == 0);
    CHECK(strcmp(info.version[4], "V2.0") == 0);
    CHECK(info.extra[0] == 0xAA && info.extra[1] == 0xBB && info.controllable == 0);
    /* The same bytes are refused when the announced length is too short, so the length is checked
       and not just the content. */
    CHECK(kvt_usb_parse_dev_info_response(response, 27, &info) == KVT_ERR_BAD_RESPONSE);

    /* Five bytes hold four characters and the terminator. The longer name is cut to "Stud" and the
       call still succeeds. */
    CHECK(kvt_usb_parse_get_device_name_response(name_response, sizeof name_response, name, 5) == KVT_OK);
    CHECK(strcmp(name, "Stud") == 0);
}

static void check_catalogue(void) {
    char name[4];
    CHECK(kvt_model_detect_type("4K HDMI USB Capture") == 10);
    /* The same words in another order are not recognised; 0 is also the answer for NULL. */
    CHECK(kvt_model_detect_type("USB 4K HDMI Capture") == 0);
    CHECK(kvt_model_detect_type("KX3401-12G Switcher") == 2);
    CHECK(kvt_model_detect_type(NULL) == 0);
    /* "RIM" and its terminator fill the four bytes exactly. */
    CHECK(kvt_model_get_type_name(1, name, sizeof name) == KVT_OK && strcmp(name, "RIM") == 0);
    CHECK(kvt_model_get_type_name(11, NULL, 4) == KVT_ERR_INVALID_PARAM);
}

static void check_packets(void) {
    static const uint8_t abc[] = {0x61, 0x62, 0x63};
    static const uint8_t short_expected[] = {0xAA, 0x10, 0x03, 0x00, 0xFA, 0x00, 1, 2, 3};
    static const uint8_t net_expected[] = {0xAA, 0x55, 0x01, 0x10, 0x03, 0x00, 0x01,
                                           0x00, 0x4A, 0x51, 0x61, 0x62, 0x63};
    const uint8_t payload[] = {1, 2, 3};
    uint8_t out[16];
    uint8_t back[3];
    int32_t length = sizeof out;
    int32_t back_len = sizeof back;
    kvt_usb_packet_header short_header;
    kvt_packet_header header;

    CHECK(sizeof(kvt_usb_packet_header) == 6 && offsetof(kvt_usb_packet_header, checksum) == 4);
    CHECK(sizeof(kvt_packet_header) == 10 && offsetof(kvt_packet_header, crc) == 8);

    /* The checksum is the negated byte sum: 0x61 + 0x62 + 0x63 = 0x126, and 0x100 - 0x26 = 0xDA.
       For the payload 1, 2, 3 the sum is 6, which gives the 0xFA in short_expected. */
    CHECK(kvt_usb_calc_checksum(abc, 3) == 0xDA);
    /* Six header bytes and three of payload need exactly 9; with 8 the call returns -1. */
    CHECK(kvt_usb_pack_packet(0x10, payload, 3, out, 9) == 9);
    CHECK(memcmp(out, short_expected, sizeof short_expected) == 0);
    /* Here 0 means a good packet, whereas kvt_packet_verify_crc answers 1 for one. */
    CHECK(kvt_usb_verify_packet(out, 9) == 0);
    CHECK(kvt_usb_unpack_packet(out, 9, &short_header, back, sizeof back) == 3);
    CHECK(short_header.length == 3 && short_header.checksum == 0xFA && back[2] == 3);
    CHECK(kvt_usb_pack_packet(0x10, payload, 3, out, 8) == -1);

    kvt_packet_init();
    /* length goes in as the 16 bytes of out and comes back as 13, ten of header and three of
       payload. */
    CHECK(kvt_packet_pack(0x10, abc, 3, out, &length, 1) == KVT_OK && length == 13);
    CHECK(memcmp(out, net_expected, sizeof net_expected) == 0);
    CHECK(kvt_packet_verify_crc(out, 13) == 1);
    CHECK(kvt_packet_unpack(out, 13, &header, back, &back_len) == KVT_OK);
    /* Header numbers are stored low byte first, so the bytes 0x4A, 0x51 read back as 0x514A. */
    CHECK(header.length == 3 && header.sequence == 1 && header.crc == 0x514A && back_len == 3);
    /* Byte 2 carries the version. Changing it makes unpacking fail, but the sync search still
       finds the packet at 0 because it does not look at the version. */
    out[2] = 2;
    CHECK(kvt_packet_unpack(out, 13, &header, back, &back_len) == KVT_ERR_VERSION);
    CHECK(kvt_packet_find_sync(out + 1, 12) == -1 && kvt_packet_find_sync(out, 13) == 0);
}

static void check_capture_values(void) {
    static const uint8_t flags[5] = {1, 0, 1, 1, 0};
    const kvt_tp7704_version_record version = {{255, 255, 255, 255}};
    kvt_tp7704_timing_info timing;
    kvt_tp7704_timing_text text;
    kvt_tp7704_config_record config;
    uint8_t mask = 0, value = 0;
    uint8_t data[2] = {7, 9};
    int32_t length = 0;
    char buf[10];

    CHECK(sizeof(kvt_tp7704_timing_info) == 48 && offsetof(kvt_tp7704_timing_info, refresh) == 18);
    CHECK(offsetof(kvt_tp7704_timing_info, hdcp) == 34 && offsetof(kvt_tp7704_timing_info, aux_44) == 44);
    CHECK(sizeof(kvt_tp7704_timing_text) == 313 && offsetof(kvt_tp7704_timing_text, summary) == 185);
    CHECK(offsetof(kvt_tp7704_timing_text, vrr) == 161);
    CHECK(sizeof(kvt_tp7704_config_record) == 2 && sizeof(kvt_tp7704_version_record) == 4);

    /* Both values are exact in binary floating point, so comparing with == needs no tolerance. */
    CHECK(kvt_tp7704_codec_db_to_raw(-0.75f) == 9 && kvt_tp7704_codec_raw_to_db(16) == -12.0f);
    CHECK(strcmp(kvt_tp7704_mic_volume_str(0), "Bypass") == 0);
    kvt_tp7704_mixer_build(flags, &mask, &value);
    /* The mask covers all five sources, and a value bit is set where the flag is 0: flags 1 and 4
       are 0, giving 0x02 + 0x10 = 0x12. */
    CHECK(mask == 0x1F && value == 0x12);
    /* The result is the length of the whole text, 11, even though only four characters and the
       terminator fit. */
    CHECK(kvt_tp7704_mixer_src_to_str(0x0003, buf, 5) == 11 && strcmp(buf, "ADC,") == 0);

    memset(&timing, 0, sizeof timing);
    timing.h_active = 3840;
    timing.v_active = 2160;
    /* The refresh rate is in hundredths of a hertz: 5994 prints as 59.94. */
    timing.refresh = 5994;
    timing.color_format = 3;
    timing.bit_depth = 1;
    timing.color_range = 1;
    CHECK(kvt_tp7704_format_timing(&timing, &text) == KVT_OK);
    CHECK(strcmp(text.summary, "3840x2160p59.94 YUV420 10bit Limit") == 0);
    CHECK(kvt_tp7704_edid_mode_ui_to_rtice(-1) == 4 && kvt_tp7704_edid_mode_rtice_to_ui(0) == 2);
    /* This numbering differs from the timing record's, where color_range 1 is the one printed as
       "Limit". */
    CHECK(strcmp(kvt_tp7704_color_range_get_name(0), "LIMIT") == 0);
    CHECK(kvt_tp7704_parse_config_data(data, 2, &config) == KVT_OK && config.byte1 == 9);
    CHECK(kvt_tp7704_build_config_data(&config, data, &length) == KVT_OK && length == 2);
    CHECK(kvt_tp7704_format_version(&version, buf, sizeof buf) == 16 && strcmp(buf, "V255.255.") == 0);
}

int main(void) {
    check_command_frames();
    check_catalogue();
    check_packets();
    check_capture_values();
    return c_check_verdict();
}
