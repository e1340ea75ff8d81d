/* A host application's own test, run among the products it describes in three_captures.json:
 * kvt-emulate --products three_captures.json -- host_selftest
 * It uses the public header and the shared library only. Every capture device is listed; the
 * two that answer report what the file gave them, and the third's silence is a failure. */
#include <stdio.h>
#include <string.h>

#include "kvt_comm.h"

static int g_failures = 0;

static void expect(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "host_selftest: %s\n", what);
        ++g_failures;
    }
}

/* Opens the product, reads its versions and codec state; the status of the first failing step. */
static kvt_status read_product(const char *serial, kvt_version_info *versions, kvt_tp7704_codec_volume *codec) {
    kvt_model_handle *handle = NULL;
    kvt_status status = kvt_model_open_by_sn(serial, &handle);
    if (status == KVT_OK) status = kvt_tp7704_get_version_info(handle, versions);
    if (status == KVT_OK) status = kvt_tp7704_get_codec_volume(handle, codec);
    kvt_model_destroy(handle);
    return status;
}

int main(void) {
    kvt_model_entry products[KVT_MODEL_TABLE_SIZE];
    int32_t count = KVT_MODEL_TABLE_SIZE;
    kvt_version_info versions;
    kvt_tp7704_codec_volume codec;

    expect(kvt_comm_init() == KVT_OK, "kvt_comm_init failed");
    expect(kvt_model_scan_devices(products, &count) == KVT_OK, "the scan failed");
    expect(count == 3, "the scan does not list three products");
    for (int32_t i = 0; i < count; ++i) {
        expect(products[i].model_type == 10, "a product is not a capture device");
    }

    memset(&versions, 0, sizeof versions);
    expect(read_product("CAP-1", &versions, &codec) == KVT_OK, "CAP-1 does not answer");
    expect(strcmp(versions.version[0], "V1.4") == 0 && strcmp(versions.version[2], "V3.1.0.7") == 0 &&
               strcmp(versions.version[4], "V5.2") == 0,
           "CAP-1 reports other versions than its description gives");
    expect(versions.controllable == 1, "CAP-1 is not controllable");
    expect(codec.hp_level == 8 - 12 && codec.mic_gain == 6 && codec.line_mute == 1 && codec.hp_mute == 0,
           "CAP-1 reports another codec state than its description gives");

    expect(read_product("CAP-2", &versions, &codec) == KVT_OK, "CAP-2 does not answer");
    expect(versions.controllable == 0, "CAP-2's control lock is not set");

    expect(read_product("CAP-3", &versions, &codec) != KVT_OK, "CAP-3 answers although it should not");

    kvt_comm_cleanup();
    if (g_failures == 0) printf("host_selftest: all checks passed\n");
    return g_failures == 0 ? 0 : 1;
}
