// The session's values under HKCU "Software\Snipvera": the login token
// ("jwt") and the head picture's path ("HeadImage"), both REG_SZ written
// as the text's characters without a closing zero.
#pragma once

#include <string>

inline constexpr wchar_t kSessionRegistryKey[] = L"Software\\Snipvera";

// Writes `text` as length x 2 bytes; false when the key cannot be created or
// the value written.
[[nodiscard]] bool WriteSessionText(const wchar_t* name, const std::wstring& text);

// Deletes the value; a value that is not there is no failure.
void DeleteSessionValue(const wchar_t* name);
