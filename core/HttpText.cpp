#include "core/HttpText.h"

#include "core/CurlClient.h"

std::wstring HttpGetText(const std::wstring& url, bool utf8, bool jsonHeaders) {
    CCurlClient client(utf8);
    std::wstring text = client.Get(url, jsonHeaders);
    if (text.empty()) text = WinInetGetText(url, utf8, 20000);
    if (text.empty()) text = GetStringFromUrl(url, 20000, utf8);
    return text;
}
