// The byte-string flavour of the program's libcurl requests, used by the
// matting client: bodies and replies are std::string bytes, passed and
// returned as they are (zero bytes included). Each request is one blocking
// transfer on its own easy handle. A failed transfer is traced and returns
// whatever reply bytes arrived; a reply larger than the request's limit
// returns nothing (one that announces its length fails before its body). A
// request given a stop question ends within about a second of its first
// yes, wherever the transfer stands, as a failed one.
#pragma once

#include "core/net/CurlEasy.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CCurlRequest {
public:
    // The limit of a reply unless the request is given another.
    static constexpr size_t kMaxReplyBytes = 64 * 1024 * 1024;

    // toAnsi: the reply is UTF-8 and is handed back in the thread's ANSI code
    // page; otherwise its bytes are handed back unchanged. replyLimit: the
    // largest reply accepted, in bytes.
    explicit CCurlRequest(bool toAnsi, size_t replyLimit = kMaxReplyBytes);

    // Asked on the request's thread while a transfer runs (also while it
    // waits for the host); true aborts it. Must not throw.
    void StopWhen(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

    // POST of body with one extra header line; 60 s to connect, 60 s in all.
    std::string Post(const std::string& url, const std::string& body, const std::string& headerLine);

    // GET with "user:password"; 60 s to connect.
    std::string Get(const std::string& url, const std::string& user, const std::string& password);

    // POST of a JSON body with "user:password"; 60 s to connect, 20 s in all.
    std::string PostJson(const std::string& url, const std::string& user, const std::string& password,
                         const std::string& body);

    // As Post with any number of header lines and 30 s in all; the reply's
    // header lines are kept for replyHeaders().
    std::string PostWithHeaders(const std::string& url, const std::string& body,
                                const std::vector<std::string>& headerLines);

    // The raw header lines of the last PostWithHeaders reply.
    [[nodiscard]] const std::string& replyHeaders() const { return replyHeaders_; }

private:
    // Options every request sets after its own.
    void GatherAndVerify(CURL* curl, core::ReplyBytes& reply) const;
    // Runs the transfer; the reply handed back, empty when it passed the limit.
    std::string Perform(CURL* curl, core::ReplyBytes& reply) const;
    // CURLOPT_XFERINFOFUNCTION with the request as its data.
    static int OnProgress(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    bool toAnsi_;
    std::function<bool()> stopRequested_;
    size_t replyLimit_;
    std::string replyHeaders_;
};
