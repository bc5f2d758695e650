// The blocking text fetch of the online services. HttpGetText tries libcurl,
// then WinInet, then a bare socket, until one yields a non-empty text. The
// reply's HTTP status is never examined (callers check the format); an empty
// text is the only failure signal. Every route reads the whole reply and
// decodes it once, as UTF-8 or in the thread's ANSI code page. Each route
// has a time in all (kTextFetchTotalMs): one that runs out of it yields
// nothing, and the next route is tried.
#pragma once

#include "core/ReplyText.h"

#include <string>

// utf8: the reply is UTF-8, else ANSI. jsonHeaders: send the two JSON header
// lines on the libcurl route. routeTotalMs: the time of each route in all.
std::wstring HttpGetText(const std::wstring& url, bool utf8, bool jsonHeaders,
                         unsigned long routeTotalMs = kTextFetchTotalMs);

// GET through WinInet with the preconfigured proxy, then once more direct.
// timeoutMs limits the connect (0 keeps the default); totalMs both attempts
// together.
std::wstring WinInetGetText(const std::wstring& url, bool utf8, unsigned long timeoutMs,
                            unsigned long totalMs = kTextFetchTotalMs);

// GET over a plain socket to the URL's host and port; only the body's text
// from its first "{" through its last "}" (empty when there is none). An
// https URL yields the empty text: a bare socket speaks no TLS. timeoutMs
// limits each send and receive (0 keeps the default); totalMs the whole
// fetch.
std::wstring GetStringFromUrl(const std::wstring& url, unsigned long timeoutMs, bool utf8,
                              unsigned long totalMs = kTextFetchTotalMs);
