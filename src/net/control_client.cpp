// The control client: a handle with a connection state and a heartbeat interval over the UDP
// endpoint's socket layer. Nothing is sent, scheduled or called back yet.
#include "net/control_client.h"

namespace {

// Whether the control client layer is initialised in this process.
bool g_client_layer_ready = false;

}  // namespace

extern "C" {

KVT_API kvt_status kvt_ccp_init(void) {
    if (g_client_layer_ready) return KVT_OK;
    const kvt_status started = kvt_udp_phy_init();
    if (started != KVT_OK) return started;
    g_client_layer_ready = true;
    return KVT_OK;
}

KVT_API void kvt_ccp_cleanup(void) {
    if (!g_client_layer_ready) return;
    kvt_udp_phy_cleanup();
    g_client_layer_ready = false;
}

KVT_API kvt_status kvt_ccp_create(const void * /*reserved*/, kvt_ccp **out_client) {
    if (out_client == nullptr) return KVT_ERR_INVALID_PARAM;
    if (!g_client_layer_ready) return KVT_ERR_NOT_READY;
    auto *client = static_cast<kvt_ccp *>(kvt_calloc(1, sizeof(kvt_ccp)));
    if (client == nullptr) return KVT_ERR_NO_MEMORY;
    *out_client = client;
    return KVT_OK;
}

KVT_API void kvt_ccp_destroy(kvt_ccp *client) {
    if (client == nullptr) return;
    if (client->connected) kvt_ccp_stop_heartbeat(client);
    kvt_udp_destroy(client->endpoint);
    kvt_free(client);
}

KVT_API kvt_status kvt_ccp_send_command(kvt_ccp *client, int32_t /*command*/, const void * /*data*/, int32_t /*len*/) {
    if (client == nullptr) return KVT_ERR_INVALID_PARAM;
    return client->connected ? KVT_OK : KVT_ERR_NOT_READY;
}

KVT_API kvt_status kvt_ccp_register_event(kvt_ccp *client, int32_t /*event*/, void * /*handler*/,
                                          void * /*user_data*/) {
    return client == nullptr ? KVT_ERR_INVALID_PARAM : KVT_OK;
}

KVT_API kvt_status kvt_ccp_start_heartbeat(kvt_ccp *client, uint32_t interval) {
    if (client == nullptr) return KVT_ERR_INVALID_PARAM;
    client->heartbeat_interval = interval;
    return KVT_OK;
}

KVT_API void kvt_ccp_stop_heartbeat(kvt_ccp *client) {
    if (client != nullptr) client->heartbeat_interval = 0;
}

}  // extern "C"
