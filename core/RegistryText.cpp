#include "core/RegistryText.h"

#include <cwchar>

namespace {

// Room for the longest text the program writes (260 characters) and its
// closing zero; longer values cost one more read.
constexpr DWORD kFirstReadChars = 261;
// A value that keeps growing between two reads is given up after this many.
constexpr int kReadAttempts = 4;

}  // namespace

bool ReadRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* name, std::wstring& text) {
    DWORD bytes = kFirstReadChars * sizeof(wchar_t);
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        // One character beyond what the system may fill keeps a closing zero.
        std::wstring buffer((bytes + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        const LSTATUS status = RegGetValueW(root, subKey, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
        if (status == ERROR_MORE_DATA) continue;  // `bytes` now says how much it takes
        if (status != ERROR_SUCCESS) return false;
        buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
        text = std::move(buffer);
        return true;
    }
    return false;
}
