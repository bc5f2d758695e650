/*
 * Turns the raw bytes of an HTTP reply into the JSON object text of its body: the head is split
 * off at the first blank line, a chunked body is joined by Dechunk, and the text from the first
 * "{" to the last "}" is kept.
 */
#include "core/SocketReply.h"

#include "core/Dechunk.h"

#include <algorithm>
#include <cctype>
#include <utility>

bool HeadSaysChunked(std::string head) {
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Lowered, so any spelling of the field name matches; the leading CR LF keeps the status line
    // from ever matching.
    const size_t field = head.find("\r\ntransfer-encoding:");
    if (field == std::string::npos) return false;
    const size_t end = head.find("\r\n", field + 2);
    return head.substr(field, end - field).find("chunked") != std::string::npos;
}

std::optional<std::string> JsonObjectOf(const std::string& reply) {
    const size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    std::string body = reply.substr(headEnd + 4);
    // The head keeps its last CR LF, so the last header line also has an end to search for.
    if (HeadSaysChunked(reply.substr(0, headEnd + 2))) {
        std::optional<std::string> data = Dechunk(body);
        if (!data) return std::nullopt;
        body = std::move(*data);
    }
    const size_t open = body.find('{');
    if (open == std::string::npos) return std::nullopt;
    const size_t close = body.rfind('}');
    if (close == std::string::npos || close < open) return std::nullopt;
    return body.substr(open, close - open + 1);
}
