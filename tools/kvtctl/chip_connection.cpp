#include "chip_connection.h"

#include "failure.h"
#include "product.h"

namespace kvtctl {

ChipConnection::ChipConnection(const std::string &serial) {
    check(kvt_model_create_sn_handle(serial.c_str(), &handle_), "cannot reach the chip of " + serial);
    const kvt_status status = kvt_tp7704_rtice_open(handle_);
    if (status != KVT_OK) {
        kvt_model_destroy(handle_);
        check(status, "cannot reach the chip of " + serial);
    }
}

ChipConnection::~ChipConnection() {
    kvt_tp7704_rtice_close(handle_);
    kvt_model_destroy(handle_);
}

ChipConnection connect_capture_chip(const std::string &serial, const std::string &command) {
    require_capture_model(find_product(serial), command);
    return ChipConnection(serial);
}

}  // namespace kvtctl
