/* A plain C99 host of the library: the public header alone, the shared library, no test
 * framework. It checks the library frame and prints one line per failed check to stderr. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "kvt_comm.h"
#include "c_check.h"

/* Checks the library's version, CRC, string, clock and log functions from one process, each
   against fixed results. The log check comes last, because redirecting stdout to the file lasts
   for the rest of the run. A message is written when its level is not above the current one: at
   the initial level 3 passes and 4 is dropped, at 0 just 0 passes, and at 9 even 7 does. */
static void check_log_lines(const char *path) {
    static const char expected[] = "[E/KVT] x=5\n[/APP] hi\n[I/KVT] info\n[/KVT] zero only\n[/KVT] seven\n";

    if (freopen(path, "w", stdout) == NULL) {
        CHECK(!"stdout redirected");
        return;
    }
    kvt_log(1, NULL, "x=%d", 5);
    kvt_log(0, "APP", "hi");
    kvt_log(3, NULL, "info");
    kvt_log(4, NULL, "debug is filtered");
    kvt_set_log_level(0);
    kvt_log(1, NULL, "error is filtered");
    kvt_log(0, NULL, "zero only");
    kvt_set_log_level(9);
    kvt_log(7, NULL, "seven");
    /* A null format adds no line, so the expected text ends with "seven". */
    kvt_log(1, NULL, NULL);
    kvt_set_log_level(KVT_LOG_INFO);
    check_file_text(path, expected);
}

int main(int argc, char **argv) {
    const uint8_t *digits = (const uint8_t *)"123456789";
    char buffer[8];
    char *copy;
    int32_t major = -1, minor = -1, patch = -1;
    uint64_t now, calendar;

    CHECK(strcmp(kvt_comm_get_version_string(), "1.0.0") == 0);
    /* Null out parameters are skipped, so minor and patch must keep their -1. */
    kvt_comm_get_version(&major, NULL, NULL);
    CHECK(major == 1 && minor == -1 && patch == -1);
    kvt_comm_get_version(&major, &minor, &patch);
    CHECK(major == 1 && minor == 0 && patch == 0);

    CHECK(kvt_get_log_level() == KVT_LOG_INFO);

    CHECK(kvt_crc16(digits, 9, 0xFFFF) == 0x29B1);
    CHECK(kvt_crc16(digits, 9, 0) == 0x31C3);
    CHECK(kvt_crc32(digits, 9, 0xFFFFFFFFu) == 0xCBF43926u);
    /* The second part continues the first: ~ undoes the final inversion of the CRC over "1234",
       and that state seeds the CRC over "56789". */
    CHECK(kvt_crc32(digits + 4, 5, ~kvt_crc32(digits, 4, 0xFFFFFFFFu)) == 0xCBF43926u);
    CHECK(kvt_crc32(digits, 0, 0) == 0xFFFFFFFFu);

    memset(buffer, 'z', sizeof buffer);
    CHECK(kvt_strncpy(buffer, "abcdef", 4) == buffer);
    /* Size 4 counts the terminator: three characters and a zero are written, and buffer[4] stays
       'z'. */
    CHECK(strcmp(buffer, "abc") == 0 && buffer[4] == 'z');
    copy = kvt_strdup("abc");
    CHECK(copy != NULL && strcmp(copy, "abc") == 0);
    kvt_free(copy);
    CHECK(kvt_strdup(NULL) == NULL);

    calendar = (uint64_t)time(NULL);
    now = kvt_get_time_ms();
    /* The library counts from 1601 and time() from 1970, hence the offset; two seconds of slack
       cover the time between the two readings. */
    CHECK(now / 1000u >= calendar + 11644473600u && now / 1000u <= calendar + 11644473602u);

    if (argc > 1) check_log_lines(argv[1]);

    return c_check_verdict();
}
