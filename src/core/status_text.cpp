// Names and sentences of the status codes, generated from the header's one list of them.
#include "kvt_comm.h"

namespace {

const char unknown_text[] = "Unknown";

}  // namespace

extern "C" {

const char *kvt_status_name(kvt_status status) {
    switch (status) {
#define KVT_STATUS_NAME_CASE(name, value, text) \
    case name: return #name;
        KVT_STATUS_LIST(KVT_STATUS_NAME_CASE)
#undef KVT_STATUS_NAME_CASE
        default: return unknown_text;
    }
}

const char *kvt_status_text(kvt_status status) {
    switch (status) {
#define KVT_STATUS_TEXT_CASE(name, value, text) \
    case name: return text;
        KVT_STATUS_LIST(KVT_STATUS_TEXT_CASE)
#undef KVT_STATUS_TEXT_CASE
        default: return unknown_text;
    }
}

}  // extern "C"
