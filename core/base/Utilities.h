// Small shared helpers: dotted version comparison, file sizes and reading,
// the microsecond clock and OS tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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

[[nodiscard]] bool IsPreVista();
[[nodiscard]] bool IsWow64();
