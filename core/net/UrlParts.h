// The parts of an http or https URL that a request needs.
#pragma once

#include <optional>
#include <string>

namespace core {

struct UrlParts {
    bool secure = false;      // https
    std::wstring host;
    unsigned short port = 0;  // the URL's own, else the scheme's default
    std::wstring path;        // path with query, "/" when the URL has none
};

// Empty for a text that is not an http or https URL.
std::optional<UrlParts> CrackUrl(const std::wstring& url);

}  // namespace core
