// The emulated products' behaviour, free of any USB plumbing: decoding a command frame and
// answering it from the product's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "kvt_emulator.h"

namespace kvt_emu {

// Decodes one transfer received on the bulk OUT endpoint. The frame's own length field says
// where it ends; anything after it (the zero fill) is not looked at.
ReceivedFrame decode_frame(const std::uint8_t *data, std::size_t size);

// The product's answer to a decoded command, after updating its state; nullopt for a frame
// that did not decode and for a command the product does not know.
std::optional<std::vector<std::uint8_t>> answer_command(ProductState &state, bool capture_model,
                                                        const ReceivedFrame &frame);

// Applies the answer faults (length, magic) to an answer.
void apply_answer_faults(const Faults &faults, std::vector<std::uint8_t> &answer);

}  // namespace kvt_emu
