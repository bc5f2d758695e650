// The chunked transfer coding of HTTP/1.1, undone for the plain-socket route
// of the text fetch, which reads whole replies itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The data of a chunked body. A body cut short yields the data that arrived
// (the route has always kept it; callers check the text's format). Nullopt
// fails the reply: a chunk-size line that is not hexadecimal (optionally
// followed by white space and extensions after ";"), a chunk's data not
// followed by CR LF, or data that would pass kMaxTextReplyBytes in all.
[[nodiscard]] std::optional<std::string> Dechunk(std::string_view body);
