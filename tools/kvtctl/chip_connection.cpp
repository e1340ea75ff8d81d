#include "chip_connection.h"

#include "failure.h"
#include "messages.h"
#include "product.h"

namespace kvtctl {

ChipConnection::ChipConnection(const std::string &serial) {
    check(kvt_model_create_sn_handle(serial.c_str(), &handle_), "cannot reach the chip of " + serial);
    kvt_status status = KVT_OK;
    {
        // The open waits at least half a second, up to 2.5 s when the chip does not answer.
        const Progress progress("opening the capture chip of " + serial);
        status = kvt_tp7704_rtice_open(handle_);
    }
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
