#include "core/WinSock.h"  // first: it must precede windows.h

#include "core/Dechunk.h"
#include "core/HttpText.h"
#include "core/Log.h"
#include "core/ReplyText.h"
#include "core/TextConvert.h"
#include "core/UrlParts.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <utility>

namespace {

bool Connect(SOCKET socket, const std::string& host, unsigned short port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(port);
    return connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool SendAll(SOCKET socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the peer sends until it closes (or a receive times out); empty
// when nothing arrived or the reply would pass the size limit.
std::optional<std::string> ReceiveAll(SOCKET socket) {
    std::string reply;
    char block[8192];
    for (;;) {
        const int n = recv(socket, block, sizeof(block), 0);
        if (n <= 0) break;
        if (static_cast<size_t>(n) > kMaxTextReplyBytes - reply.size()) return std::nullopt;
        reply.append(block, static_cast<size_t>(n));
    }
    if (reply.empty()) return std::nullopt;
    return reply;
}

bool HeadSaysChunked(std::string head) {
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t field = head.find("\r\ntransfer-encoding:");
    if (field == std::string::npos) return false;
    const size_t end = head.find("\r\n", field + 2);
    return head.substr(field, end - field).find("chunked") != std::string::npos;
}

// The reply's body from its first "{" through its last "}".
std::optional<std::string> JsonObjectOf(const std::string& reply) {
    const size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    std::string body = reply.substr(headEnd + 4);
    if (HeadSaysChunked(reply.substr(0, headEnd + 2))) {
        std::optional<std::string> data = Dechunk(body);
        if (!data) return std::nullopt;
        body = std::move(*data);
    }
    const size_t open = body.find('{');
    if (open == std::string::npos) return std::nullopt;
    const size_t close = body.rfind('}');
    if (close == std::string::npos || close < open) return std::nullopt;
    return body.substr(open, close - open + 1);
}

std::wstring Fetch(const core::UrlParts& url, DWORD timeoutMs, bool utf8) {
    core::WinsockSession winsock;
    if (!winsock.ok()) return {};
    core::UniqueSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!socket) return {};
    if (timeoutMs != 0) {
        setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                   sizeof(timeoutMs));
        setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                   sizeof(timeoutMs));
    }
    if (!Connect(socket.get(), WideToString(url.host, CP_THREAD_ACP), url.port)) return {};
    std::wstring host = url.host;
    if (url.port != 80) host += L":" + std::to_wstring(url.port);
    const std::wstring request = L"GET " + url.path + L" HTTP/1.1\r\nHOST:" + host + L"\r\nConnection: Close\r\n\r\n";
    if (!SendAll(socket.get(), WideToString(request, CP_THREAD_ACP))) return {};
    const std::optional<std::string> reply = ReceiveAll(socket.get());
    if (!reply) return {};
    const std::optional<std::string> object = JsonObjectOf(*reply);
    return object ? DecodeReplyText(*object, utf8) : std::wstring();
}

}  // namespace

std::wstring GetStringFromUrl(const std::wstring& url, unsigned long timeoutMs, bool utf8) {
    const std::optional<core::UrlParts> parts = core::CrackUrl(url);
    if (!parts || parts->secure) return {};
    try {
        return Fetch(*parts, timeoutMs, utf8);
    } catch (const std::exception&) {
        WriteLogLine(L"GetStringFromUrl except.");
        return {};
    }
}
