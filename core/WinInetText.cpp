#include "core/HttpText.h"

#include "core/InternetHandles.h"
#include "core/InternetRead.h"
#include "core/ReplyText.h"

namespace {

std::wstring FetchOnce(const std::wstring& url, bool utf8, DWORD timeoutMs, DWORD accessType) {
    core::UniqueInternet session(InternetOpenW(L"", accessType, nullptr, nullptr, 0));
    if (!session) return {};
    if (timeoutMs != 0)
        InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof(timeoutMs));
    core::UniqueInternet request(InternetOpenUrlW(session.get(), url.c_str(), nullptr, 0, 0, 0));
    if (!request) return {};
    const std::optional<std::string> bytes = core::ReadInternetReply(request.get(), kMaxTextReplyBytes);
    return bytes ? DecodeReplyText(*bytes, utf8) : std::wstring();
}

}  // namespace

std::wstring WinInetGetText(const std::wstring& url, bool utf8, unsigned long timeoutMs) {
    std::wstring text = FetchOnce(url, utf8, timeoutMs, INTERNET_OPEN_TYPE_PRECONFIG);
    if (text.empty()) text = FetchOnce(url, utf8, timeoutMs, INTERNET_OPEN_TYPE_DIRECT);
    return text;
}
