/*
 * Fetches a text reply over a plain TCP socket for http URLs. It resolves the host and connects
 * within the deadline, sends one GET with Connection: Close, and reads until the host closes. It
 * then cuts out the body's JSON object and decodes it. One Deadline, started in GetStringFromUrl
 * from totalMs, bounds the connect, the send limit and every wait for data, while timeoutMs caps
 * single waits. A failed step gives empty text.
 */
#include "core/WinSock.h"  // first: it must precede windows.h

#include "core/Deadline.h"
#include "core/HttpText.h"
#include "core/Log.h"
#include "core/ReplyText.h"
#include "core/SocketReply.h"
#include "core/TextConvert.h"
#include "core/UrlParts.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace {

// Milliseconds as select's seconds and microseconds: 1500 gives 1 s and 500000 µs, and 0 gives a
// zero wait, so select only polls.
timeval Timeval(DWORD milliseconds) {
    return {static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000 * 1000)};
}

// Connects within what is left of the fetch: a host that takes no
// connection holds the caller no longer than that.
bool Connect(SOCKET socket, const std::string& host, unsigned short port, const core::Deadline& deadline) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    // Only IPv4 is asked for, and only the first address found is tried.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(port);
    // Non-blocking so the connect can be waited for with select, bounded by what is left of the
    // deadline.
    u_long nonBlocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) return false;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // WSAEWOULDBLOCK means the connect is under way; any other error ends it.
        if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(socket, &writable);
        fd_set failed = writable;
        timeval wait = Timeval(deadline.Left());
        // Success needs select to report just this socket as writable; a timeout, an error or a
        // report in the failed set returns false.
        if (select(0, nullptr, &writable, &failed, &wait) != 1 || !FD_ISSET(socket, &writable)) return false;
        int error = 0;
        int size = sizeof(error);
        // Being writable does not prove the connect worked; SO_ERROR holds its outcome.
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0)
            return false;
    }
    // Blocking again for send and recv; sends are then bounded by the SO_SNDTIMEO that Fetch sets.
    nonBlocking = 0;
    return ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

bool SendAll(SOCKET socket, const std::string& bytes) {
    size_t sent = 0;
    // send may take fewer bytes than offered, so it is called again for the rest; a result of 0 or
    // an error, a send timeout included, fails the request.
    while (sent < bytes.size()) {
        const int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the peer sends until it closes (or a receive times out); empty
// when nothing arrived, the reply would pass the size limit or the deadline
// passed first. Each wait for data lasts at most timeoutMs (0: no limit of
// its own) and what is left of the fetch.
std::optional<std::string> ReceiveAll(SOCKET socket, DWORD timeoutMs, const core::Deadline& deadline) {
    std::string reply;
    char block[8192];
    for (;;) {
        const DWORD left = deadline.Left();
        if (left == 0) return std::nullopt;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        timeval wait = Timeval(timeoutMs != 0 ? std::min<DWORD>(timeoutMs, left) : left);
        // A timeout or error of select ends the reply with what came so far, unless it was the
        // fetch deadline that ran out.
        if (select(0, &readable, nullptr, nullptr, &wait) != 1) {
            if (deadline.Passed()) return std::nullopt;
            break;
        }
        const int n = recv(socket, block, sizeof(block), 0);
        // 0 means the host closed the connection, the normal end that the Connection: Close
        // request asks for.
        if (n <= 0) break;
        // Written as a subtraction so it cannot overflow: reply.size() never passes the limit,
        // because each block is checked before it is appended.
        if (static_cast<size_t>(n) > kMaxTextReplyBytes - reply.size()) return std::nullopt;
        reply.append(block, static_cast<size_t>(n));
    }
    if (reply.empty()) return std::nullopt;
    return reply;
}

std::wstring Fetch(const core::UrlParts& url, DWORD timeoutMs, bool utf8, const core::Deadline& deadline) {
    core::WinsockSession winsock;
    if (!winsock.ok()) return {};
    core::UniqueSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!socket) return {};
    if (!Connect(socket.get(), WideToString(url.host, CP_THREAD_ACP), url.port, deadline)) return {};
    // At least a millisecond: 0 would mean no limit at all.
    const DWORD sendLimit = std::max<DWORD>(timeoutMs != 0 ? std::min<DWORD>(timeoutMs, deadline.Left()) : deadline.Left(), 1);
    setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendLimit), sizeof(sendLimit));
    std::wstring host = url.host;
    // The Host header names the port only when it is not 80.
    if (url.port != 80) host += L":" + std::to_wstring(url.port);
    const std::wstring request = L"GET " + url.path + L" HTTP/1.1\r\nHOST:" + host + L"\r\nConnection: Close\r\n\r\n";
    if (!SendAll(socket.get(), WideToString(request, CP_THREAD_ACP))) return {};
    const std::optional<std::string> reply = ReceiveAll(socket.get(), timeoutMs, deadline);
    if (!reply) return {};
    const std::optional<std::string> object = JsonObjectOf(*reply);
    return object ? DecodeReplyText(*object, utf8) : std::wstring();
}

}  // namespace

std::wstring GetStringFromUrl(const std::wstring& url, unsigned long timeoutMs, bool utf8, unsigned long totalMs) {
    const core::Deadline deadline(totalMs);
    const std::optional<core::UrlParts> parts = core::CrackUrl(url);
    // https URLs are refused because this route has no TLS.
    if (!parts || parts->secure) return {};
    try {
        return Fetch(*parts, timeoutMs, utf8, deadline);
    } catch (const std::exception&) {
        WriteLogLine(L"GetStringFromUrl except.");
        return {};
    }
}
