/*
 * Splits an http or https URL into the secure flag, host, port and path with query that a WinInet
 * request needs. InternetCrackUrlW does the parsing.
 */
#include "core/net/UrlParts.h"

#include <windows.h>
#include <wininet.h>

namespace core {

std::optional<UrlParts> CrackUrl(const std::wstring& url) {
    // Lengths of 1 with null buffers ask for pointers into url itself.
    URL_COMPONENTSW components{};
    components.dwStructSize = sizeof(components);
    components.dwSchemeLength = 1;
    components.dwHostNameLength = 1;
    components.dwUrlPathLength = 1;
    components.dwExtraInfoLength = 1;
    if (url.empty() || !InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &components))
        return std::nullopt;
    if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS)
        return std::nullopt;
    // A parse that yields no host is refused.
    if (!components.lpszHostName || components.dwHostNameLength == 0) return std::nullopt;
    UrlParts parts;
    parts.secure = components.nScheme == INTERNET_SCHEME_HTTPS;
    parts.host.assign(components.lpszHostName, components.dwHostNameLength);
    // nPort already holds the scheme's default port when the URL names none.
    parts.port = components.nPort;
    if (components.lpszUrlPath) parts.path.assign(components.lpszUrlPath, components.dwUrlPathLength);
    // The extra info, such as ?a=1, is appended to the path so the request keeps it.
    if (components.lpszExtraInfo) parts.path.append(components.lpszExtraInfo, components.dwExtraInfoLength);
    if (parts.path.empty() || parts.path.front() != L'/') parts.path.insert(0, 1, L'/');
    return parts;
}

}  // namespace core
