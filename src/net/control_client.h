// The control client object, visible to the library's own code and its white-box tests only.
#pragma once

#include <cstdint>

#include "kvt_comm.h"

struct kvt_ccp {
    kvt_udp *endpoint;                 // owned; no operation sets it yet
    std::int32_t connected;            // no operation sets it yet
    std::uint32_t heartbeat_interval;  // 0: no heartbeat
};
