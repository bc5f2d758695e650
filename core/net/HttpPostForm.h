// The blocking form POST of the statistics and feedback senders: libcurl
// first, then WinInet. The reply's HTTP status is not examined.
#pragma once

#include <string>

// POSTs length bytes of body as "application/x-www-form-urlencoded". With
// useCurl the libcurl route is tried first (its fields travel in the thread's
// ANSI code page). Returns 1 when the libcurl POST succeeded, otherwise
// whether the WinInet request was sent (0 also when a step before sending
// failed). reply (may be null) receives the whole reply of the route that
// answered, decoded as UTF-8 when utf8 is set, else as ANSI; it is empty when
// no route produced one.
[[nodiscard]] int HttpPostForm(const wchar_t* url, const char* body, int length, std::wstring* reply, bool utf8, bool useCurl);
