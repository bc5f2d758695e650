/*
 * Writes and deletes the session's text values under the current user's registry key.
 */
#include "services/SessionRegistry.h"

#include "core/base/Handles.h"

#include <windows.h>

bool WriteSessionText(const wchar_t* name, const std::wstring& text) {
    core::UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSessionRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The closing zero is not counted: "abc" is stored as 6 bytes.
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

void DeleteSessionValue(const wchar_t* name) {
    core::UniqueRegKey key;
    // The key is only opened, never created, and the result of RegDeleteValueW is discarded.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSessionRegistryKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) return;
    RegDeleteValueW(key.get(), name);
}
