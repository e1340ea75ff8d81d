/* A plain C99 host that takes the library's output into its own hands: status names and texts,
 * and every line of a chip open, a USB open failure and the log through its output handler, with
 * nothing of the library's on its standard output. The emulated chip SDK must be on the loader's
 * search path. Usage: c_output_check STDOUT_FILE */
#include <stdio.h>
#include <string.h>

#include "kvt_comm.h"
#include "c_check.h"

#define MAX_LINES 32

typedef struct ReceivedLines {
    int count;
    int32_t stream[MAX_LINES];
    char text[MAX_LINES][160];
} ReceivedLines;

static void keep_line(int32_t stream, const char *text, void *user_data) {
    ReceivedLines *lines = (ReceivedLines *)user_data;
    if (lines->count == MAX_LINES) return;
    lines->stream[lines->count] = stream;
    snprintf(lines->text[lines->count], sizeof lines->text[0], "%s", text);
    ++lines->count;
}

/* The index of the first line from from_line on with the text, or -1. */
static int find_line(const ReceivedLines *lines, int from_line, const char *text) {
    int i;
    for (i = from_line; i < lines->count; ++i) {
        if (strcmp(lines->text[i], text) == 0) return i;
    }
    return -1;
}

static void check_status_texts(void) {
    CHECK(strcmp(kvt_status_name(-3), "KVT_ERR_NOT_FOUND") == 0);
    CHECK(strcmp(kvt_status_name(KVT_OK), "KVT_OK") == 0);
    CHECK(strcmp(kvt_status_name(KVT_ERR_CHIP_SDK), "KVT_ERR_CHIP_SDK") == 0);
    CHECK(strcmp(kvt_status_text(-3), "No attached product has that serial number.") == 0);
    CHECK(strcmp(kvt_status_name(-9), "Unknown") == 0 && strcmp(kvt_status_text(-9), "Unknown") == 0);
    CHECK(strcmp(kvt_status_name(1), "Unknown") == 0);
}

static void check_chip_open_trace(ReceivedLines *lines) {
    int i, loaded;
    CHECK(kvt_tp7704_rtice_open_by_sn("HOST-1") == KVT_OK);
    CHECK(lines->count >= 4);
    for (i = 0; i < lines->count; ++i) {
        CHECK(lines->stream[i] == KVT_OUTPUT_STDOUT);
        CHECK(strncmp(lines->text[i], "[RTICE] ", 8) == 0);
        CHECK(strchr(lines->text[i], '\n') == lines->text[i] + strlen(lines->text[i]) - 1);
    }
    /* The loader's lines, then the connection's, each one whole line per call. */
    loaded = find_line(lines, 0, "[RTICE] SDK loaded OK, all core functions resolved\n");
    CHECK(loaded >= 0);
    CHECK(find_line(lines, loaded, "[RTICE] initialize()...\n") > loaded);
    CHECK(find_line(lines, loaded, "[RTICE] open OK, registered sn='HOST-1'\n") == lines->count - 1);
}

static void check_usb_failure_line(ReceivedLines *lines) {
    kvt_device_info info;
    kvt_usb_device *device = NULL;
    memset(&info, 0, sizeof info);
    lines->count = 0;
    /* No product of the maker is attached here: the transport says so on standard error. */
    CHECK(kvt_usb_device_create(&info, &device) != KVT_OK && device == NULL);
    CHECK(lines->count >= 1 && lines->stream[lines->count - 1] == KVT_OUTPUT_STDERR);
}

static void check_log_line(ReceivedLines *lines) {
    lines->count = 0;
    kvt_log(KVT_LOG_ERROR, "HOST", "value %d", 42);
    kvt_log(KVT_LOG_DEBUG, "HOST", "filtered by the level");
    CHECK(lines->count == 1 && lines->stream[0] == KVT_OUTPUT_STDOUT);
    CHECK(strcmp(lines->text[0], "[E/HOST] value 42\n") == 0);
}

/* After the handler is taken away the lines go to standard output again, and nothing before
 * them: every earlier line went to the handler. */
static void check_default_restored(ReceivedLines *lines, const char *path) {
    lines->count = 0;
    kvt_set_output_handler(NULL, lines);
    kvt_log(KVT_LOG_INFO, NULL, "back on stdout");
    CHECK(lines->count == 0);
    check_file_text(path, "[I/KVT] back on stdout\n");
}

int main(int argc, char **argv) {
    static ReceivedLines lines;

    if (argc < 2 || freopen(argv[1], "w", stdout) == NULL) {
        fprintf(stderr, "usage: c_output_check STDOUT_FILE\n");
        return 2;
    }
    check_status_texts();
    kvt_set_output_handler(keep_line, &lines);
    check_chip_open_trace(&lines);
    check_usb_failure_line(&lines);
    check_log_line(&lines);
    check_default_restored(&lines, argv[1]);
    return c_check_verdict();
}
