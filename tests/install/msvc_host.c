/* A host application built the way an MSVC project builds one: compiled for the MSVC ABI and
 * linked against the MSVC-style import library kvt_comm_x64.lib. It links no C runtime, so it
 * compares texts and fills records with loops of its own. It checks that calls cross the boundary
 * intact: narrow and 64-bit return values, floating-point values, variadic calls and records
 * filled on either side. It reports through the library's own logger and returns the number of
 * failed checks. */
#include "kvt_comm.h"

/* The MSVC compiler's code refers to this symbol wherever floating point is used; the C runtime
 * that would define it is not linked. */
int _fltused = 0;

static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        kvt_log(KVT_LOG_ERROR, "msvc", "check failed: %s", what);
        ++failures;
    }
}
#define CHECK(cond) check((cond) != 0, #cond)

static int same_text(const char *a, const char *b) {
    if (a == 0 || b == 0) return 0;
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

static void fill_bytes(void *record, unsigned size, uint8_t value) {
    volatile uint8_t *bytes = (volatile uint8_t *)record; /* volatile: no call to a memset */
    unsigned i;
    for (i = 0; i < size; ++i) bytes[i] = value;
}

static void check_version(void) {
    int32_t major = -1, minor = -1, patch = -1;
    kvt_comm_get_version(&major, &minor, &patch);
    CHECK(major == KVT_VERSION_MAJOR && minor == KVT_VERSION_MINOR && patch == KVT_VERSION_PATCH);
    CHECK(same_text(kvt_comm_get_version_string(), KVT_VERSION_STRING));
}

static void check_checksums(void) {
    static const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    CHECK(kvt_crc16(digits, 9, 0xFFFF) == 0x29B1);
    CHECK(kvt_crc32(digits, 9, 0xFFFFFFFFu) == 0xCBF43926u);
    CHECK(kvt_usb_calc_checksum(digits, 3) == 0x6A);
    /* 64-bit result: milliseconds since 1601, past 1 January 2020. */
    CHECK(kvt_get_time_ms() > 13222310400000ull);
}

/* Floating-point arguments and results travel in SSE registers. */
static void check_float_values(void) {
    CHECK(kvt_tp7704_codec_db_to_raw(-0.75f) == 9);
    CHECK(kvt_tp7704_codec_raw_to_db(16) == -12.0f);
}

/* A network packet packed by the library and read back into the 10-byte header record. */
static void check_packet_round_trip(void) {
    static const uint8_t payload[] = {0x61, 0x62, 0x63};
    uint8_t packet[32];
    uint8_t back[8];
    int32_t length = sizeof packet;
    int32_t back_len = sizeof back;
    kvt_packet_header header;

    fill_bytes(&header, sizeof header, 0xCC);
    CHECK(kvt_packet_pack(0x1234, payload, 3, packet, &length, 0xBEEF) == KVT_OK);
    CHECK(length == 13);
    CHECK(kvt_packet_unpack(packet, length, &header, back, &back_len) == KVT_OK);
    CHECK(header.sync[0] == 0xAA && header.sync[1] == 0x55 && header.version == 1);
    CHECK(header.command == 0x34 && header.length == 3 && header.sequence == 0xBEEF);
    CHECK(header.crc == kvt_packet_calc_crc(payload, 3) && header.crc == 0x514A);
    CHECK(back_len == 3 && back[0] == 0x61 && back[2] == 0x63);
    CHECK(kvt_packet_verify_crc(packet, length) == 1);
}

/* The host fills the 48-byte timing record, the library reads it at its offsets and fills the
 * 313-byte text record, whose members sit at odd offsets. */
static void check_timing_round_trip(void) {
    kvt_tp7704_timing_info timing;
    kvt_tp7704_timing_text text;

    fill_bytes(&timing, sizeof timing, 0x7F); /* a misread field shows */
    timing.interlaced = 1;
    timing.h_active = 1920;
    timing.v_active = 1080;
    timing.refresh = 5000;
    timing.bit_depth = 4;
    timing.color_format = 1;
    timing.color_range = 2;
    fill_bytes(&text, sizeof text, 0xCC);
    CHECK(kvt_tp7704_format_timing(&timing, &text) == KVT_OK);
    CHECK(same_text(text.resolution, "1920x1080") && text.scan == 'i' && same_text(text.refresh, "50"));
    CHECK(same_text(text.color_format, "YUV422") && same_text(text.color_range, "Full"));
    CHECK(same_text(text.summary, "1920x1080i50 YUV422 6bit Full"));
}

/* The entry point named to the linker: no C runtime start-up runs before it. Its result is the
 * process's exit status. */
int msvc_host_main(void) {
    check_version();
    check_checksums();
    check_float_values();
    check_packet_round_trip();
    check_timing_round_trip();
    kvt_log(KVT_LOG_INFO, "msvc", "kvt_comm %s from an MSVC-ABI host: %d failed checks, log level %d",
            kvt_comm_get_version_string(), failures, (int)kvt_get_log_level());
    return failures;
}
