// Character-type plumbing shared by the two twins of the HTTP client library:
// ASCII literals in either character type, lengths, case-insensitive order,
// and the narrow or wide Win32/WinInet call picked by the character type.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>

namespace Pelno::detail {

// Widens byte by byte, which fits only ASCII text, for example "POST" to L"POST".
template <typename CharT>
std::basic_string<CharT> Ascii(std::string_view text) {
    return std::basic_string<CharT>(text.begin(), text.end());
}

template <typename CharT>
size_t Length(const CharT* text) {
    // A null pointer has length 0 instead of being dereferenced.
    return text ? std::char_traits<CharT>::length(text) : 0;
}

// Case-insensitive comparison through the CRT, with _stricmp for narrow and _wcsicmp for wide
// text.
inline int CompareNoCase(const char* a, const char* b) { return _stricmp(a, b); }
inline int CompareNoCase(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }

template <typename CharT>
struct NoCaseLess {
    bool operator()(const std::basic_string<CharT>& a, const std::basic_string<CharT>& b) const {
        return CompareNoCase(a.c_str(), b.c_str()) < 0;
    }
};

// The overloads let templated code call one name, and the character type of the arguments picks
// the A or W function.
inline HINTERNET InternetOpenT(const char* agent, DWORD access, const char* proxy, const char* bypass, DWORD flags) {
    return ::InternetOpenA(agent, access, proxy, bypass, flags);
}
inline HINTERNET InternetOpenT(const wchar_t* agent, DWORD access, const wchar_t* proxy, const wchar_t* bypass,
                               DWORD flags) {
    return ::InternetOpenW(agent, access, proxy, bypass, flags);
}

inline HINTERNET InternetConnectT(HINTERNET internet, const char* server, INTERNET_PORT port, const char* user,
                                  const char* password) {
    // Always the HTTP service, with flags and context 0.
    return ::InternetConnectA(internet, server, port, user, password, INTERNET_SERVICE_HTTP, 0, 0);
}
inline HINTERNET InternetConnectT(HINTERNET internet, const wchar_t* server, INTERNET_PORT port,
                                  const wchar_t* user, const wchar_t* password) {
    return ::InternetConnectW(internet, server, port, user, password, INTERNET_SERVICE_HTTP, 0, 0);
}

inline BOOL InternetSetOptionT(HINTERNET handle, DWORD option, const char* text, DWORD length) {
    // The const_cast is needed because InternetSetOption takes a non-const buffer pointer.
    return ::InternetSetOptionA(handle, option, const_cast<char*>(text), length);
}
inline BOOL InternetSetOptionT(HINTERNET handle, DWORD option, const wchar_t* text, DWORD length) {
    return ::InternetSetOptionW(handle, option, const_cast<wchar_t*>(text), length);
}

template <typename CharT>
BOOL HttpQueryInfoT(HINTERNET request, DWORD info, void* buffer, DWORD* length, DWORD* index) {
    // The buffer is void*, so an overload cannot choose the call, and if constexpr chooses it from
    // CharT at compile time.
    if constexpr (std::is_same_v<CharT, char>) {
        return ::HttpQueryInfoA(request, info, buffer, length, index);
    } else {
        return ::HttpQueryInfoW(request, info, buffer, length, index);
    }
}

inline HANDLE CreateFileT(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    // No security attributes and no template file are passed.
    return ::CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
}
inline HANDLE CreateFileT(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

}  // namespace Pelno::detail
