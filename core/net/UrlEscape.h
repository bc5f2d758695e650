// Percent-escaping of the unsafe characters of a narrow URL text.
#pragma once

#include <string>

// Trailing white space is dropped; control characters, the space, bytes
// above 0x7E and < > " # { } | \ ^ [ ] ` become %XX. '%' stays as it is, so
// escapes already present survive.
std::string UrlEscape(const std::string& text);
