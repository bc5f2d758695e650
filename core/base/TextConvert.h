// Conversions between wide text (UTF-16, the program's text type) and byte
// text (UTF-8 or the thread's ANSI code page). Conversions that produce wide
// text drop a leading U+FEFF where the input is UTF-8.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). Pure ASCII is UTF-8.
[[nodiscard]] bool IsTextUTF8(const char* bytes, size_t length);

// A reply body as wide text: UTF-8 when the bytes are UTF-8 (all `length`
// bytes, a leading BOM dropped), else the ANSI reading up to the first zero.
std::wstring BytesToCString(const char* bytes, size_t length);

// Zero-terminated UTF-8 to wide text.
std::wstring Utf8TextToCString(const char* utf8);

// UTF-8 form of the text with its closing zero, in a zero-filled buffer;
// null when it cannot be allocated.
std::unique_ptr<char[]> WideToUtf8Buffer(const std::wstring& text);

// The whole text in the given code page; empty when it converts to nothing.
std::string WideToString(const std::wstring& text, UINT codePage);

// Bytes in the given code page (all of them, zeros included) as wide text.
std::wstring StringToWide(const std::string& bytes, UINT codePage);
