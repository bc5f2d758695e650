#include "core/HttpText.h"

#include "core/CurlClient.h"
#include "core/Deadline.h"

std::wstring HttpGetText(const std::wstring& url, bool utf8, bool jsonHeaders, unsigned long totalMs) {
    const core::Deadline deadline(totalMs);
    CCurlClient client(utf8, totalMs);
    std::wstring text = client.Get(url, jsonHeaders);
    if (text.empty() && !deadline.Passed()) text = WinInetGetText(url, utf8, 20000, deadline.Left());
    if (text.empty() && !deadline.Passed()) text = GetStringFromUrl(url, 20000, utf8, deadline.Left());
    return text;
}
