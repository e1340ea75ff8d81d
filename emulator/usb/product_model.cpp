/*
 * Turns raw command frames into answers and product strings into USB string descriptors, keeping
 * no state of its own. A received frame goes through decode_frame, then answer_command, which
 * reads or updates the caller's ProductState and builds an answer in one shared layout;
 * apply_answer_faults may distort that answer afterwards. The string half cuts and repairs UTF-8
 * text once, in string_descriptor, and descriptor_text reads that result back so both views agree.
 * Nothing here locks: the ioctl handler holds the device's lock while a command is processed.
 */
#include "product_model.h"

#include <algorithm>
#include <cstring>

namespace kvt_emu {
namespace {

// The offsets in decode_frame follow from this: length at 2, command at 16, tag at 17 to 20,
// payload from 21.
constexpr std::size_t header_bytes = 21;  // sync, length, fixed bytes, command, tag
constexpr std::size_t trailer_bytes = 3;  // checksum, end byte
constexpr std::uint8_t sync0 = 0xA5;
constexpr std::uint8_t sync1 = 0x6C;
constexpr std::uint8_t end_byte = 0xAE;
constexpr std::uint8_t magic[4] = {0xF5, 0xA5, 0x6C, 0x5F};
constexpr std::size_t data_offset = 8;
// Limits the name both when it is stored and when it is sent, so the two sides must keep sharing
// it.
constexpr std::size_t name_bytes = 24;

enum Command : std::uint8_t {
    query_dev_info = 20,
    get_version_info = 22,
    set_device_name = 25,
    get_device_name = 26,
    get_codec_volume = 208,
    set_codec_volume = 209,
    set_codec_mute = 210,
    set_codec_mixer = 211,
    factory_reset_codec = 212,
};

std::uint16_t read_le16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Common start of every answer: magic in bytes 0 to 3, command in byte 4, the rest zero. The
// builders write at fixed offsets without checks, the furthest being the name field that ends at
// byte 32, so default_answer_length must not fall below that.
std::vector<std::uint8_t> empty_answer(std::uint8_t command) {
    std::vector<std::uint8_t> answer(default_answer_length, 0);
    std::memcpy(answer.data(), magic, sizeof magic);
    answer[4] = command;
    return answer;
}

std::vector<std::uint8_t> device_information(const ProductState &state, std::uint8_t command) {
    std::vector<std::uint8_t> answer = empty_answer(command);
    std::copy(state.version_bytes.begin(), state.version_bytes.end(), answer.begin() + data_offset);
    answer[29] = state.control_lock;
    return answer;
}

std::vector<std::uint8_t> device_name(const ProductState &state) {
    std::vector<std::uint8_t> answer = empty_answer(get_device_name);
    // A shorter name is followed by the zeros already in the answer; one that fills all 24 bytes
    // has no terminator.
    std::memcpy(answer.data() + data_offset, state.name.data(), std::min(state.name.size(), name_bytes));
    return answer;
}

// The name ends at the first zero byte or after 24 bytes, whichever comes first, so an empty
// payload or a leading zero clears it.
void store_name(ProductState &state, const std::vector<std::uint8_t> &payload) {
    const std::size_t field = std::min(payload.size(), name_bytes);
    std::size_t length = 0;
    while (length < field && payload[length] != 0) ++length;
    state.name.assign(reinterpret_cast<const char *>(payload.data()), length);
}

std::vector<std::uint8_t> codec_state(const CodecState &codec) {
    std::vector<std::uint8_t> answer = empty_answer(get_codec_volume);
    answer[8] = codec.hp_step;
    answer[9] = codec.line_step;
    answer[10] = codec.mic_gain;
    answer[11] = codec.mute_flags;
    answer[12] = codec.mixer;
    return answer;
}

// The capture model's codec commands; false for a malformed payload, which gets no answer.
bool apply_codec_command(CodecState &codec, std::uint8_t command, const std::vector<std::uint8_t> &payload) {
    // Handled before the size check because a reset needs no payload.
    if (command == factory_reset_codec) {
        codec = CodecState{};
        return true;
    }
    // The remaining commands read two bytes. Each check comes before its write, so a refused
    // command leaves the codec state unchanged.
    if (payload.size() < 2) return false;
    const std::uint8_t first = payload[0];
    const std::uint8_t second = payload[1];
    switch (command) {
        case set_codec_volume:
            if (first == 1) codec.hp_step = second;
            else if (first == 2) codec.line_step = second;
            else if (first == 3) codec.mic_gain = second;
            else return false;
            return true;
        case set_codec_mute: {
            // Keeps the shift below within bits 0 to 2: output 2 gives 1 << 1 = 0x02, and flags
            // 0x01 become 0x03 when second is nonzero.
            if (first < 1 || first > 3) return false;
            const auto bit = static_cast<std::uint8_t>(1u << (first - 1));
            codec.mute_flags =
                static_cast<std::uint8_t>(second != 0 ? codec.mute_flags | bit : codec.mute_flags & ~bit);
            return true;
        }
        case set_codec_mixer:
            // The first byte is a mask and the second holds the new bits; bits outside the mask
            // survive. Mixer 0x0F with mask 0x03 and value 0x01 becomes 0x0C | 0x01 = 0x0D.
            codec.mixer = static_cast<std::uint8_t>((codec.mixer & ~first) | (second & first));
            return true;
        default: return false;
    }
}

}  // namespace

const char *frame_error_name(FrameError error) {
    switch (error) {
        case FrameError::none: return "none";
        case FrameError::too_short: return "too short";
        case FrameError::bad_sync: return "bad sync bytes";
        case FrameError::bad_length: return "bad length";
        case FrameError::bad_checksum: return "bad checksum";
        case FrameError::bad_end_byte: return "bad end byte";
    }
    // Reached only by a value that matches no enumerator.
    return "unknown";
}

// Checks run from the outside in, and the first failure sets the error. The raw bytes are kept
// even then, so a bad frame can still be recorded, but command, tag and payload are filled in only
// after the last check.
ReceivedFrame decode_frame(const std::uint8_t *data, std::size_t size) {
    ReceivedFrame frame;
    frame.bytes.assign(data, data + size);
    if (size < header_bytes + trailer_bytes) {
        frame.error = FrameError::too_short;
        return frame;
    }
    if (data[0] != sync0 || data[1] != sync1) {
        frame.error = FrameError::bad_sync;
        return frame;
    }
    const std::size_t length = read_le16(data + 2);
    // The lower bound keeps the subtraction below from wrapping around, and the upper bound keeps
    // later reads inside the transfer. A length of 26 leaves a 2-byte payload.
    if (length < header_bytes + trailer_bytes || length > size) {
        frame.error = FrameError::bad_length;
        return frame;
    }
    const std::size_t payload_size = length - header_bytes - trailer_bytes;
    // Covers everything before the checksum, sync bytes included; only the low 16 bits of the sum
    // are compared.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < header_bytes + payload_size; ++i) sum += data[i];
    if (read_le16(data + header_bytes + payload_size) != static_cast<std::uint16_t>(sum)) {
        frame.error = FrameError::bad_checksum;
        return frame;
    }
    // Uses the frame's own length, not the transfer size, because padding may follow.
    if (data[length - 1] != end_byte) {
        frame.error = FrameError::bad_end_byte;
        return frame;
    }
    frame.command = data[16];
    frame.tag = static_cast<std::uint32_t>(data[17]) | (static_cast<std::uint32_t>(data[18]) << 8) |
                (static_cast<std::uint32_t>(data[19]) << 16) | (static_cast<std::uint32_t>(data[20]) << 24);
    frame.payload.assign(data + header_bytes, data + header_bytes + payload_size);
    return frame;
}

std::optional<std::vector<std::uint8_t>> answer_command(ProductState &state, bool capture_model,
                                                        const ReceivedFrame &frame) {
    if (frame.error != FrameError::none) return std::nullopt;
    switch (frame.command) {
        case query_dev_info: return device_information(state, query_dev_info);
        case get_device_name: return device_name(state);
        case set_device_name: store_name(state, frame.payload); return empty_answer(set_device_name);
        default: break;
    }
    // The commands above work for every product; those below exist only on the capture model.
    if (!capture_model) return std::nullopt;
    switch (frame.command) {
        case get_version_info: return device_information(state, get_version_info);
        case get_codec_volume: return codec_state(state.codec);
        case set_codec_volume:
        case set_codec_mute:
        case set_codec_mixer:
        case factory_reset_codec:
            if (!apply_codec_command(state.codec, frame.command, frame.payload)) return std::nullopt;
            return empty_answer(frame.command);
        default: return std::nullopt;
    }
}

namespace {

// 2 + 2 * 126 = 254 still fits the one-byte length, while 127 units would need 256.
constexpr std::size_t max_string_units = 126;
constexpr std::uint32_t replacement = 0xFFFD;

// Decodes the UTF-8 sequence at text[at], advancing at past it; replacement (and one byte)
// for a malformed, overlong or surrogate sequence.
std::uint32_t next_code_point(const std::string &text, std::size_t &at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Continuation bytes, the lead byte's payload bits and the smallest value of that length.
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07u;
        least = 0x10000;
    }
    // A stray continuation byte or an impossible lead leaves extra at 0 and fails here, as does a
    // sequence cut off by the end of the text. The loop below then reads nothing out of range.
    bool valid = extra > 0 && at + extra < text.size();
    for (std::size_t i = 1; valid && i <= extra; ++i) {
        valid = (byte(at + i) & 0xC0) == 0x80;
        cp = (cp << 6) | (byte(at + i) & 0x3Fu);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    valid = valid && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    // After a failure only the lead is skipped, so the next byte is tried as a new lead; a
    // truncated E2 82 yields two replacements.
    at += valid ? extra + 1 : 1;
    return valid ? cp : replacement;
}

}  // namespace

std::vector<std::uint8_t> string_descriptor(const std::string &utf8) {
    std::vector<std::uint16_t> units;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::uint32_t cp = next_code_point(utf8, at);
        if (cp < 0x10000) {
            if (units.size() + 1 > max_string_units) break;
            units.push_back(static_cast<std::uint16_t>(cp));
        } else {
            // A pair goes in whole or not at all. The break ends the text here, even if a later
            // one-unit character would fit.
            if (units.size() + 2 > max_string_units) break;
            const std::uint32_t v = cp - 0x10000;
            // U+1F600 leaves v = 0xF600, giving the units 0xD83D and 0xDE00.
            units.push_back(static_cast<std::uint16_t>(0xD800 | (v >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)));
        }
    }
    std::vector<std::uint8_t> descriptor = {static_cast<std::uint8_t>(2 + 2 * units.size()), 3};
    for (std::uint16_t unit : units) {
        descriptor.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        descriptor.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return descriptor;
}

std::string descriptor_text(const std::string &utf8) {
    const std::vector<std::uint8_t> descriptor = string_descriptor(utf8);
    std::string text;
    for (std::size_t i = 2; i + 1 < descriptor.size(); i += 2) {
        std::uint32_t cp = descriptor[i] | (descriptor[i + 1] << 8);
        // string_descriptor writes a high surrogate only with its low half right after it, so the
        // next unit can be used without checking its range. The extra step of 2 skips that low
        // half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < descriptor.size()) {
            const std::uint32_t low = descriptor[i + 2] | (descriptor[i + 3] << 8);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        append_utf8(text, cp);
    }
    return text;
}

// Does not check cp: callers must keep it at or below 0x10FFFF and out of the surrogate range.
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string &text, std::uint32_t cp) {
    if (cp < 0x80) {
        text += static_cast<char>(cp);
    } else if (cp < 0x800) {
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        text += static_cast<char>(0xE0 | (cp >> 12));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (cp >> 18));
        text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void apply_answer_faults(const Faults &faults, std::vector<std::uint8_t> &answer) {
    // Runs before the resize, so an answer cut below four bytes still starts with the reversed
    // magic, 5F 6C.
    if (faults.wrong_magic && answer.size() >= 4) std::reverse(answer.begin(), answer.begin() + 4);
    // Zero means the length is left alone; a larger length pads with zeros, a smaller one cuts the
    // end off.
    if (faults.answer_length > 0) answer.resize(faults.answer_length, 0);
}

}  // namespace kvt_emu
