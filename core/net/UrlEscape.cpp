/*
 * Percent-escapes a narrow URL text byte by byte, after cutting it at its first zero byte and
 * dropping trailing spaces, tabs and line ends.
 */
#include "core/net/UrlEscape.h"

#include <cstring>

namespace {

bool IsUnsafe(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || std::strchr("<>\"#{}|\\^[]`", c) != nullptr;
}

}  // namespace

std::string UrlEscape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Everything from an embedded zero byte onward is dropped.
    size_t end = text.find('\0');
    if (end == std::string::npos) end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                       text[end - 1] == '\n'))
        --end;
    std::string escaped;
    escaped.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsUnsafe(c)) {
            escaped += '%';
            // Example: a space (0x20) becomes %20, and byte 0xE9 becomes %E9.
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0F];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}
