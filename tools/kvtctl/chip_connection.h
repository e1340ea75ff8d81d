// The capture chip of a product, reached through the chip SDK rather than over USB.
#pragma once

#include <string>

#include "kvt_comm.h"

namespace kvtctl {

// The capture chip of a product, through the chip SDK's port; closed again when it goes.
class ChipConnection {
public:
    explicit ChipConnection(const std::string &serial);
    ~ChipConnection();
    ChipConnection(const ChipConnection &) = delete;
    ChipConnection &operator=(const ChipConnection &) = delete;

    kvt_model_handle *handle() const { return handle_; }

private:
    kvt_model_handle *handle_ = nullptr;
};

// The chip of the capture device with this serial number; a usage error for any other product
// (command names the command in the message).
ChipConnection connect_capture_chip(const std::string &serial, const std::string &command);

}  // namespace kvtctl
