/*
 * Sends a URL-encoded form by POST. It goes first through the libcurl client when that is asked
 * for, and through WinInet when that is not asked for or fails. WinInet splits the URL, then opens
 * a session, a connection and a request in that order, each with time limits. The reply is read
 * and decoded to wide text. UniqueInternet owns each handle, so every early return closes whatever
 * was opened.
 */
#include "core/net/HttpPostForm.h"

#include "core/base/TextConvert.h"
#include "core/net/CurlClient.h"
#include "core/net/InternetHandles.h"
#include "core/net/InternetRead.h"
#include "core/net/ReplyText.h"
#include "core/net/UrlParts.h"

namespace {

// Without limits a stalling host would hold the sending thread for ever.
constexpr DWORD kWinInetTimeoutMs = 20000;

void SetTimeouts(HINTERNET handle) {
    // One 20 s value serves for connecting, sending and receiving. A failure to set any of them is
    // ignored.
    DWORD timeout = kWinInetTimeoutMs;
    for (const DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(handle, option, &timeout, sizeof(timeout));
}

// 0 for any failure before sending, else what HttpSendRequestW returned.
int PostThroughWinInet(const std::wstring& url, const char* body, int length, std::wstring* reply, bool utf8) {
    const std::optional<core::UrlParts> parts = core::CrackUrl(url);
    if (!parts) return 0;
    core::UniqueInternet session(InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return 0;
    SetTimeouts(session.get());
    core::UniqueInternet connection(InternetConnectW(session.get(), parts->host.c_str(), parts->port, nullptr,
                                                     nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return 0;
    // Lets WinInet reuse a connection already open to the host.
    DWORD flags = INTERNET_FLAG_EXISTING_CONNECT;
    if (parts->secure) flags |= INTERNET_FLAG_SECURE;
    core::UniqueInternet request(
        HttpOpenRequestW(connection.get(), L"POST", parts->path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!request) return 0;
    // Again on the request: Wine takes the send and receive limits only there.
    SetTimeouts(request.get());
    const BOOL sent = HttpSendRequestW(request.get(), L"Content-Type: application/x-www-form-urlencoded",
                                       static_cast<DWORD>(-1), const_cast<char*>(body),
                                       static_cast<DWORD>(length > 0 ? length : 0));
    if (sent && reply) {
        // A reply that is unreadable or larger than kMaxTextReplyBytes leaves *reply as
        // HttpPostForm cleared it.
        const std::optional<std::string> bytes = core::ReadInternetReply(request.get(), kMaxTextReplyBytes);
        if (bytes) *reply = DecodeReplyText(*bytes, utf8);
    }
    return sent;
}

}  // namespace

int HttpPostForm(const wchar_t* url, const char* body, int length, std::wstring* reply, bool utf8, bool useCurl) {
    if (!url) return 0;
    // A null body sends nothing, whatever length says.
    if (!body) length = 0;
    if (useCurl) {
        CCurlClient client(utf8);
        const std::wstring fields =
            length > 0 ? StringToWide(std::string(body, static_cast<size_t>(length)), CP_THREAD_ACP) : std::wstring();
        if (client.Post(url, L"", L"", fields, reply)) return 1;
    }
    // A failed libcurl attempt may have left part of a reply; it is not this route's.
    if (reply) reply->clear();
    return PostThroughWinInet(url, body, length, reply, utf8);
}
