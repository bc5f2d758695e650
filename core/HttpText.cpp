/*
 * Tries libcurl, then WinInet with a 20-second connect limit, then a plain socket with 20-second
 * send and receive limits, returning the first non-empty text.
 */
#include "core/HttpText.h"

#include "core/CurlClient.h"

std::wstring HttpGetText(const std::wstring& url, bool utf8, bool jsonHeaders, unsigned long routeTotalMs) {
    CCurlClient client(utf8, routeTotalMs);
    std::wstring text = client.Get(url, jsonHeaders);
    if (text.empty()) text = WinInetGetText(url, utf8, 20000, routeTotalMs);
    if (text.empty()) text = GetStringFromUrl(url, 20000, utf8, routeTotalMs);
    return text;
}
