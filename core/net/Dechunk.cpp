#include "core/net/Dechunk.h"

#include "core/net/ReplyText.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The size of a chunk-size line (without its CR LF); nullopt when the line is
// malformed or the size passes `room`. Checked digit by digit, so the value
// never grows past room * 16 + 15 and cannot wrap.
std::optional<size_t> ChunkSize(std::string_view line, size_t room) {
    size_t at = 0;
    size_t size = 0;
    for (; at < line.size(); ++at) {
        const int digit = HexDigit(line[at]);
        if (digit < 0) break;
        size = size * 16 + static_cast<size_t>(digit);
        if (size > room) return std::nullopt;
    }
    if (at == 0) return std::nullopt;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && line[at] != ';') return std::nullopt;
    return size;
}

}  // namespace

std::optional<std::string> Dechunk(std::string_view body) {
    std::string data;
    size_t at = 0;
    for (;;) {
        const size_t lineEnd = body.find("\r\n", at);
        if (lineEnd == std::string_view::npos) return data;  // cut inside a size line
        const std::optional<size_t> size = ChunkSize(body.substr(at, lineEnd - at), kMaxTextReplyBytes - data.size());
        if (!size) return std::nullopt;
        if (*size == 0) return data;  // the last chunk; trailers are of no use here
        const size_t start = lineEnd + 2;
        const size_t left = body.size() - start;
        if (*size >= left) {
            data.append(body.substr(start, left));  // cut inside the data
            return data;
        }
        data.append(body.substr(start, *size));
        at = start + *size;  // *size < left: within the body
        const std::string_view end = body.substr(at, 2);
        if (end != std::string_view("\r\n").substr(0, end.size())) return std::nullopt;
        if (end.size() < 2) return data;  // cut before the data's CR LF
        at += 2;
    }
}
