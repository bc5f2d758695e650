/*
 * Turns addresses into http or https web addresses and opens them through the system call table.
 * It also forwards the feedback page to a browser dialog that registers itself at run time.
 * OpenUrl goes through SafeWebAddress, so every address reaching the shell has passed its checks.
 */
#include "app/ui/WebPages.h"

#include "app/ui/SystemCalls.h"
#include "core/config/LangFile.h"
#include "services/ServerUrls.h"

#include <atomic>
#include <cwctype>

namespace {

// Null until the dialog registers, and stored atomically.
std::atomic<BrowserDialogOpener> g_browserOpener{nullptr};

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

std::wstring SafeWebAddress(const std::wstring& address) {
    if (address.empty()) return {};
    for (wchar_t c : address) {
        // A backslash rules out "\\server" and "C:\x" paths.
        if (c < 0x20 || c == 0x7F || c == L' ' || c == L'"' || c == L'\\') return {};
    }
    if (StartsWithNoCase(address, L"http://") || StartsWithNoCase(address, L"https://")) {
        return address.size() > (address[4] == L':' ? 7u : 8u) ? address : std::wstring();
    }
    // A scheme is letters, digits, '+', '-' or '.' before the first ':'
    // that comes ahead of any '/' ("mailto:", "file:", "C:").
    const size_t colon = address.find(L':');
    const size_t slash = address.find(L'/');
    if (colon != std::wstring::npos && (slash == std::wstring::npos || colon < slash)) {
        bool scheme = colon > 0;
        for (size_t i = 0; i < colon; ++i) {
            const wchar_t c = address[i];
            if (!std::iswalnum(c) && c != L'+' && c != L'-' && c != L'.') scheme = false;
        }
        // "host:port" is a bare address, not a scheme.
        const bool port = colon + 1 < address.size() && std::iswdigit(address[colon + 1]);
        if (scheme && !port) return {};
    }
    if (!std::iswalnum(address[0])) return {};  // "/x", "//host", ".."
    return L"http://" + address;
}

void OpenUrl(const std::wstring& address, HWND owner) {
    const std::wstring url = SafeWebAddress(address);
    if (url.empty()) return;
    const auto opened = reinterpret_cast<INT_PTR>(
        SystemCalls.shellExecute(owner, L"open", url.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED));
    // ShellExecute returns a value above 32 on success; otherwise the address is passed to
    // iexplore.exe as its argument.
    if (opened <= 32) SystemCalls.shellExecute(owner, L"open", L"iexplore.exe", url.c_str(), nullptr, SW_SHOWMAXIMIZED);
}

void SetBrowserDialogOpener(BrowserDialogOpener opener) { g_browserOpener = opener; }

void ShowFeedbackPage(HWND owner) {
    // Without a registered opener the call does nothing.
    if (BrowserDialogOpener opener = g_browserOpener) {
        opener(owner, ServerUrls.FeedbackPageUrl, GetLangString(L"Feedback", L"UI"));
    }
}
