// The wide-text flavour of the program's libcurl requests, used by the text
// fetch and the form POST (core/HttpText.h). Each request is one blocking
// transfer on its own easy handle; nothing is kept between requests. Texts
// handed to libcurl (URL, credentials, fields) go out in the thread's ANSI
// code page; replies are gathered whole and decoded once.
#pragma once

#include "core/ReplyText.h"

#include <string>

class CCurlClient {
public:
    // utf8Reply: replies are UTF-8, else in the thread's ANSI code page.
    // getTotalMs: how long a GET may take in all.
    explicit CCurlClient(bool utf8Reply, unsigned long getTotalMs = kTextFetchTotalMs);

    // GET with the program's fixed credential and, with addJsonHeaders, the
    // two JSON header lines; 5 s to connect, getTotalMs in all. The reply's
    // text whatever its HTTP status and also after a failed transfer; empty
    // when nothing arrived, when the time ran out or when the reply was too
    // large.
    std::wstring Get(const std::wstring& url, bool addJsonHeaders);

    // GET with the given credential and 20 s in all.
    std::wstring GetWithCredentials(const std::wstring& url, const std::wstring& user,
                                    const std::wstring& password);

    // Form POST with "user:password"; 5 s to connect, 10 s in all. True when
    // the transfer succeeded. reply (may be null) receives what arrived,
    // whatever the outcome.
    [[nodiscard]] bool Post(const std::wstring& url, const std::wstring& user, const std::wstring& password,
                            const std::wstring& postFields, std::wstring* reply);

private:
    bool utf8Reply_;
    unsigned long getTotalMs_;
};
