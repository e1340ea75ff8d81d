/*
 * Converts in two calls each way: the first measures the result, the second fills a string of that
 * size.
 */
#include "wide_text_win.h"

#include <windows.h>

namespace kvtctl {

std::wstring wide_from_utf8(const std::string &text) {
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8_from_wide(const wchar_t *text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With -1 the length counts the terminator: 1 means empty text, 0 failure.
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    // Drops the written terminator, so "ab" goes from 3 to 2.
    utf8.resize(static_cast<std::size_t>(length - 1));
    return utf8;
}

}  // namespace kvtctl
