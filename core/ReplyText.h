// Text replies of the online services: how much of one is accepted, how
// long fetching one may take, and how its bytes become text. Every route of
// the text fetch and of the form POST gathers the whole reply first and
// decodes it once, so a character split between two network reads stays
// whole.
#pragma once

#include <cstddef>
#include <string>

// Far above any document the services send; a server that sends more is
// treated as failing rather than allowed to exhaust memory.
inline constexpr size_t kMaxTextReplyBytes = 8 * 1024 * 1024;

// Each route of a text fetch gets this long in all, connect, request and
// reads together, so that no host holds the window or the thread that waits
// for it by sending slowly.
inline constexpr unsigned long kTextFetchTotalMs = 30000;

// UTF-8 bytes (all of them) as wide text; empty when memory runs out.
std::wstring HttpUtf8ToCString(const std::string& utf8);

// The reply as UTF-8 when utf8 is set, else in the thread's ANSI code page.
std::wstring DecodeReplyText(const std::string& bytes, bool utf8);
