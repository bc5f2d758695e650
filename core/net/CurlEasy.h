// Owners and shared habits of libcurl easy transfers: one easy handle per
// request, header lists, certificate checks and the reply gatherer that every
// request's write callback uses.
#pragma once

#include "core/base/Handles.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

struct CurlEasyTraits {
    using Handle = CURL*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { curl_easy_cleanup(h); }
};
struct CurlMultiTraits {
    using Handle = CURLM*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { curl_multi_cleanup(h); }
};
struct CurlListTraits {
    using Handle = curl_slist*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { curl_slist_free_all(h); }
};

using UniqueCurl = UniqueResource<CurlEasyTraits>;
using UniqueCurlList = UniqueResource<CurlListTraits>;
// A multi handle drives transfers that another thread may wake or stop
// (curl_multi_wakeup); its easy handles are removed before it is cleaned up.
using UniqueCurlMulti = UniqueResource<CurlMultiTraits>;

// Adds one header line; false when libcurl runs out of memory (the list keeps
// what it had).
[[nodiscard]] bool AppendCurlLine(UniqueCurlList& list, const char* line);

// Peer and host verification against the system's trust store (Schannel).
void VerifyCertificates(CURL* curl);

// The bytes of a reply as they arrive. A reply that would pass `limit` makes
// the write callback refuse it, which ends the transfer with a write error.
struct ReplyBytes {
    std::string bytes;
    size_t limit = SIZE_MAX;
    bool overflowed = false;
};

// CURLOPT_WRITEFUNCTION with a ReplyBytes* as CURLOPT_WRITEDATA.
size_t GatherReplyBytes(char* data, size_t size, size_t count, void* replyBytes);

}  // namespace core
