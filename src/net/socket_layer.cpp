/*
 * Keeps one pointer that selects the socket layer: the platform's own while it is null, otherwise
 * the substitute.
 */
#include "net/socket_layer.h"

namespace kvt {
namespace {
const socket_layer *substitute_layer = nullptr;
}  // namespace

const socket_layer &socket_layer_in_use() {
    return substitute_layer != nullptr ? *substitute_layer : platform_socket_layer();
}

void substitute_socket_layer(const socket_layer *layer) { substitute_layer = layer; }

}  // namespace kvt
