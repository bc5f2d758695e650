/*
 * Runs one HTTP request per call on a fresh easy handle from NewCurlEasy, so every call first
 * waits for libcurl's process-wide init. Each public request sets its URL, credentials, body,
 * headers and timeouts. GatherAndVerify then routes the reply into a ReplyBytes capped at
 * replyLimit_, turns on certificate checks and, when a stop question is set, the progress
 * callback. Perform runs the transfer and turns the gathered bytes into the result. Only
 * PostWithHeaders collects response headers, into replyHeaders_.
 */
#include "core/net/CurlRequest.h"

#include "core/base/AnsiUtf8.h"
#include "core/base/Log.h"
#include "core/net/CurlEasy.h"
#include "core/net/CurlGlobal.h"

#include <new>
#include <utility>

namespace {

void SetBody(CURL* curl, const std::string& body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so body must live until the transfer ends; each caller's
    // body reference outlives its Perform call. The explicit size lets the body hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
}

core::UniqueCurl NewHandle() {
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) DebugTrace(L"curl_easy_init error\n");
    return curl;
}

size_t GatherHeaderLine(char* data, size_t size, size_t count, void* headers) {
    // Each header line arrives whole, line ending included, and is appended to the same string;
    // returning less than size * count ends the transfer.
    if (!headers) return 0;
    try {
        static_cast<std::string*>(headers)->append(data, size * count);
    } catch (const std::bad_alloc&) {
        return 0;  // never let an exception through libcurl
    }
    return size * count;
}

}  // namespace

CCurlRequest::CCurlRequest(bool toAnsi, size_t replyLimit) : toAnsi_(toAnsi), replyLimit_(replyLimit) {}

void CCurlRequest::GatherAndVerify(CURL* curl, core::ReplyBytes& reply) const {
    reply.limit = replyLimit_;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, core::GatherReplyBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // A reply whose announced length passes the limit is refused before its body arrives
    // (CURLE_FILESIZE_EXCEEDED); GatherReplyBytes catches bodies sent without a length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(replyLimit_));
    core::VerifyCertificates(curl);
    if (stopRequested_) {
        // libcurl calls it at least once a second, even while nothing moves.
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CCurlRequest::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
}

// A nonzero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK, which Perform
// turns into an empty result.
int CCurlRequest::OnProgress(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    try {
        return static_cast<const CCurlRequest*>(request)->stopRequested_() ? 1 : 0;
    } catch (...) {
        LogCurrentException(L"request's stop question");
        return 1;  // never let an exception through libcurl
    }
}

std::string CCurlRequest::Perform(CURL* curl, core::ReplyBytes& reply) const {
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) DebugTrace(L"curl_easy_perform error = %d\n", static_cast<int>(result));
    // An overflowed, oversized or stopped reply gives an empty string; any other failure still
    // returns whatever bytes arrived before it, possibly none.
    if (reply.overflowed || result == CURLE_FILESIZE_EXCEEDED || result == CURLE_ABORTED_BY_CALLBACK) return {};
    // The bytes are moved out because reply is not used again; with toAnsi_ the body is first
    // passed through Utf8ToAnsi.
    return toAnsi_ ? Utf8ToAnsi(reply.bytes) : std::move(reply.bytes);
}

std::string CCurlRequest::Post(const std::string& url, const std::string& body, const std::string& headerLine) {
    core::ReplyBytes reply;
    core::UniqueCurl curl = NewHandle();
    if (!curl) return {};
    core::UniqueCurlList headers;
    // A header list that cannot be built ends the request with an empty result before any
    // transfer.
    if (!core::AppendCurlLine(headers, headerLine.c_str())) return {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    SetBody(curl.get(), body);
    // The whole request, connection included, is bounded to 60 seconds.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 60L);
    GatherAndVerify(curl.get(), reply);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    return Perform(curl.get(), reply);
}

std::string CCurlRequest::Get(const std::string& url, const std::string& user, const std::string& password) {
    core::ReplyBytes reply;
    core::UniqueCurl curl = NewHandle();
    if (!curl) return {};
    // libcurl sends user and password as basic authentication unless another method is chosen.
    const std::string credential = user + ":" + password;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERPWD, credential.c_str());
    // Only the connection is bounded here; once connected, the transfer runs until it ends unless
    // the stop question aborts it.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 60L);
    GatherAndVerify(curl.get(), reply);
    return Perform(curl.get(), reply);
}

std::string CCurlRequest::PostJson(const std::string& url, const std::string& user, const std::string& password,
                                   const std::string& body) {
    core::ReplyBytes reply;
    core::UniqueCurl curl = NewHandle();
    if (!curl) return {};
    core::UniqueCurlList headers;
    if (!core::AppendCurlLine(headers, "Content-Type:application/json;charset=UTF-8")) return {};
    const std::string credential = user + ":" + password;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERPWD, credential.c_str());
    SetBody(curl.get(), body);
    // The whole JSON post is bounded to 20 seconds, so this total limit ends a slow connect before
    // the 60-second connect limit does.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    GatherAndVerify(curl.get(), reply);
    return Perform(curl.get(), reply);
}

std::string CCurlRequest::PostWithHeaders(const std::string& url, const std::string& body,
                                          const std::vector<std::string>& headerLines) {
    core::ReplyBytes reply;
    // Cleared before anything can fail, so an early return never leaves the headers of an earlier
    // request.
    replyHeaders_.clear();
    core::UniqueCurl curl = NewHandle();
    if (!curl) return {};
    core::UniqueCurlList headers;
    for (const std::string& line : headerLines) {
        if (!core::AppendCurlLine(headers, line.c_str())) return {};
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    SetBody(curl.get(), body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 60L);
    GatherAndVerify(curl.get(), reply);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, GatherHeaderLine);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &replyHeaders_);
    // With no header lines the list stays null and libcurl's default headers go out unchanged.
    if (headers) curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    return Perform(curl.get(), reply);
}
