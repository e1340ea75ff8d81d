#include "chip_connection.h"

#include "failure.h"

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

}  // namespace kvtctl
