// The one way replies of the online services are parsed as JSON: the whole
// text must be one value (trailing white space aside), nesting is limited
// far below what would exhaust a thread's stack, and nothing is thrown.
#pragma once

#include <json/value.h>

#include <string_view>

// Nesting deeper than this fails the parse. Service replies nest a few levels.
inline constexpr int kJsonReplyDepthLimit = 100;

// True with the value in `root`; false ("not parsed", `root` null) when the
// text is not exactly one JSON value (a zero byte anywhere fails it), nests
// deeper than kJsonReplyDepthLimit, or memory runs out.
[[nodiscard]] bool ParseJsonReply(std::string_view text, Json::Value& root) noexcept;
