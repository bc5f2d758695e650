// Sizes for people, with the language file's word for bytes.
#pragma once

#include <cstdint>
#include <string>

// Writes the size for people ("1.00KB", "20.00MB", "1024" + the "Byte" text)
// into at most bufferBytes / 2 characters; returns 1.
int SizeText(uint64_t size, wchar_t* buffer, int bufferBytes);
std::wstring SizeText(uint64_t size);
