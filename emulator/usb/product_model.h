// The emulated products' behaviour, free of any USB plumbing: decoding a command frame and
// answering it from the product's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// The USB string descriptor of a UTF-8 text: bLength, type 3, then the text as UTF-16LE, as a
// real device sends it. bLength is one byte, so the text is cut to 126 code units, before a
// character that would not fit whole; a byte that is not valid UTF-8 becomes U+FFFD.
std::vector<std::uint8_t> string_descriptor(const std::string &utf8);

// The text as the kernel shows that descriptor in sysfs (where hidapi reads it): its UTF-16
// turned back into UTF-8, so both scanners see the same cut and the same replacements.
std::string descriptor_text(const std::string &utf8);

// Appends a code point (up to U+10FFFF) to text as UTF-8.
void append_utf8(std::string &text, std::uint32_t code_point);

}  // namespace kvt_emu
