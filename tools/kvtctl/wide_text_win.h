// UTF-8 and the UTF-16 of Windows' wide functions, one to the other.
#pragma once

#include <string>

namespace kvtctl {

// Bytes that are not valid UTF-8 become U+FFFD.
std::wstring wide_from_utf8(const std::string &text);
// Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(const wchar_t *text);

}  // namespace kvtctl
