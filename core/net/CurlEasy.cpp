/*
 * Helpers shared by every transfer: growing a header list without losing its ownership,
 * certificate checking, and the write callback that fills a ReplyBytes up to its limit.
 */
#include "core/net/CurlEasy.h"

#include <new>

namespace core {

bool AppendCurlLine(UniqueCurlList& list, const char* line) {
    curl_slist* head = curl_slist_append(list.get(), line);
    if (!head) return false;
    // curl_slist_append returns the list's head, which is a new node when the list was empty;
    // releasing first keeps reset from freeing the list it is just being handed.
    static_cast<void>(list.release());  // the same list, now one line longer
    list.reset(head);
    return true;
}

void VerifyCertificates(CURL* curl) {
    if (!curl) return;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
}

size_t GatherReplyBytes(char* data, size_t size, size_t count, void* replyBytes) {
    auto* reply = static_cast<ReplyBytes*>(replyBytes);
    if (!reply) return 0;
    const size_t length = size * count;
    // Comparing against the room left avoids overflow in size + length. bytes.size() never passes
    // limit, since only chunks that fit are appended: with limit 100 and 90 bytes held, a 20-byte
    // chunk sets overflowed.
    if (length > reply->limit - reply->bytes.size()) {
        reply->overflowed = true;
        return 0;
    }
    try {
        reply->bytes.append(data, length);
    } catch (const std::bad_alloc&) {
        return 0;  // never let an exception through libcurl
    }
    return length;
}

}  // namespace core
