/*
 * Runs one blocking libcurl transfer per call on a fresh easy handle. The reply bytes are gathered
 * into a capped buffer and decoded to wide text at the end. Get sends the fixed credential within
 * a configurable total time. GetWithCredentials and Post send the caller's user and password, and
 * Post also reports whether the transfer succeeded.
 */
#include "core/CurlClient.h"

#include "core/CurlEasy.h"
#include "core/CurlGlobal.h"
#include "core/ReplyText.h"
#include "core/TextConvert.h"

#include <algorithm>

namespace {

// Sent with every GET of the text fetch; the services expect it.
constexpr char kFixedCredential[] = "ador:kelp";

// Every text handed to libcurl goes through this one conversion.
std::string Ansi(const std::wstring& text) { return WideToString(text, CP_THREAD_ACP); }

std::string Credential(const std::wstring& user, const std::wstring& password) {
    return Ansi(user) + ":" + Ansi(password);
}

// The reply struct must outlive curl_easy_perform, because libcurl passes its address to
// GatherReplyBytes during the transfer.
void GatherInto(CURL* curl, core::ReplyBytes& reply) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, core::GatherReplyBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
}

}  // namespace

CCurlClient::CCurlClient(bool utf8Reply, unsigned long getTotalMs) : utf8Reply_(utf8Reply), getTotalMs_(getTotalMs) {}

std::wstring CCurlClient::Get(const std::wstring& url, bool addJsonHeaders) {
    core::ReplyBytes reply;
    // A reply that goes past this limit is marked as overflowed and is discarded below.
    reply.limit = kMaxTextReplyBytes;
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) return {};
    // The list must stay alive until the transfer ends, because libcurl keeps only the pointer to
    // it.
    core::UniqueCurlList headers;
    if (addJsonHeaders) {
        if (!core::AppendCurlLine(headers, "Content-Type:application/json;charset=UTF-8") ||
            !core::AppendCurlLine(headers, "X-Requested-With:XMLHttpRequest"))
            return {};
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    }
    const std::string narrowUrl = Ansi(url);
    curl_easy_setopt(curl.get(), CURLOPT_URL, narrowUrl.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERPWD, kFixedCredential);
    GatherInto(curl.get(), reply);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 5L);
    core::VerifyCertificates(curl.get());
    // At least a millisecond: 0 would mean no limit at all.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(getTotalMs_, 1UL)));
    const CURLcode result = curl_easy_perform(curl.get());
    // Other failures still decode whatever arrived, so a partial reply can come back non-empty.
    if (result == CURLE_OPERATION_TIMEDOUT || reply.overflowed) return {};
    return DecodeReplyText(reply.bytes, utf8Reply_);
}

std::wstring CCurlClient::GetWithCredentials(const std::wstring& url, const std::wstring& user,
                                             const std::wstring& password) {
    core::ReplyBytes reply;
    reply.limit = kMaxTextReplyBytes;
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) return {};
    const std::string narrowUrl = Ansi(url);
    const std::string credential = Credential(user, password);
    curl_easy_setopt(curl.get(), CURLOPT_URL, narrowUrl.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERPWD, credential.c_str());
    GatherInto(curl.get(), reply);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    core::VerifyCertificates(curl.get());
    // The result is ignored: whatever arrived is decoded, and the 20 s limit ends a stalled
    // transfer.
    static_cast<void>(curl_easy_perform(curl.get()));
    if (reply.overflowed) return {};
    return DecodeReplyText(reply.bytes, utf8Reply_);
}

bool CCurlClient::Post(const std::wstring& url, const std::wstring& user, const std::wstring& password,
                       const std::wstring& postFields, std::wstring* reply) {
    core::ReplyBytes gathered;
    gathered.limit = kMaxTextReplyBytes;
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) return false;
    const std::string narrowUrl = Ansi(url);
    const std::string credential = Credential(user, password);
    const std::string fields = Ansi(postFields);
    curl_easy_setopt(curl.get(), CURLOPT_URL, narrowUrl.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERPWD, credential.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, fields.c_str());
    // The explicit size stops libcurl from measuring the fields itself.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(fields.size()));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 5L);
    GatherInto(curl.get(), gathered);
    core::VerifyCertificates(curl.get());
    const CURLcode result = curl_easy_perform(curl.get());
    // reply is filled before the result is checked, so callers get the server's text even when
    // Post returns false; an overflow leaves it empty.
    if (reply) *reply = gathered.overflowed ? std::wstring() : DecodeReplyText(gathered.bytes, utf8Reply_);
    return result == CURLE_OK;
}
