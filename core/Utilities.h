// Small shared helpers: size texts for people, dotted version comparison,
// file sizes, the microsecond clock, the working folder and OS tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Writes the size for people ("1.00KB", "20.00MB", "1024" + the "Byte" text)
// into at most bufferBytes / 2 characters; returns 1.
int SizeText(uint64_t size, wchar_t* buffer, int bufferBytes);
std::wstring SizeText(uint64_t size);

// -1 when a is older than b, 0 when equal, 1 when newer. Parts are compared
// as integers; text that is not a number counts as 0.
[[nodiscard]] int CompareVersions(const std::wstring& a, const std::wstring& b);

// Size of the file, 0 when it cannot be opened. `shared` lets other
// readers and writers keep the file open meanwhile.
[[nodiscard]] uint64_t GetFileSize64(const std::wstring& path, bool shared);

// The whole file in `bytes`; false (and `bytes` empty) when it cannot be
// opened or read whole, or holds more than maxBytes. Never throws.
[[nodiscard]] bool ReadFileBytes(const wchar_t* path, std::string& bytes, uint64_t maxBytes) noexcept;

// Microseconds since 1970-01-01 UTC.
[[nodiscard]] uint64_t GetTimeMicros();

// Deletes the files directly in UserDataFolder\data. Does nothing while
// UserDataFolder is empty.
void PurgeDataFolder();

[[nodiscard]] bool IsPreVista();
[[nodiscard]] bool IsWow64();
