// The reply reader of the plain-socket route of the text fetch: the raw
// bytes a host sent (head and body, up to its closing the connection) give
// the JSON object of the body.
#pragma once

#include <optional>
#include <string>

// Whether the reply head (status line and header lines, each ended by CR LF)
// has a Transfer-Encoding line naming "chunked", in any case.
[[nodiscard]] bool HeadSaysChunked(std::string head);

// The body's text from its first "{" through its last "}", the chunks of a
// chunked body joined first (Dechunk); empty when the reply has no end of
// its head, a chunked body is damaged, or the body holds no such text.
[[nodiscard]] std::optional<std::string> JsonObjectOf(const std::string& reply);
