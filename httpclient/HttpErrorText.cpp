/*
 * Writes system, WinInet or COM error descriptions into caller buffers of a fixed character count.
 * FormatError appends the prefix and lets FormatMessage write straight into the remaining room;
 * when that fails it writes a fallback text naming both error codes. FormatComError appends the
 * prefix and then the description of an IErrorInfo, converted to the ANSI code page for the narrow
 * twin. BoundedText tracks the length and keeps the terminator, so no write goes past count
 * characters. The exported functions only choose the code source and the message module.
 */
#include "httpclient/HttpErrorText.h"

#include "core/base/Handles.h"
#include "httpclient/HttpText.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Pelno {

namespace {

// Appends to a terminated text in a fixed buffer, cutting what does not fit.
template <typename CharT>
class BoundedText {
public:
    // The buffer is terminated at once, so every early return still leaves a valid (empty) text.
    // count must be at least 1.
    BoundedText(CharT* buffer, int count) : buffer_(buffer), count_(count) { buffer_[0] = 0; }
    void Append(std::basic_string_view<CharT> text) {
        // One slot is kept for the terminator. With count 10 and length 7, room is 2.
        const size_t room = static_cast<size_t>(count_ - 1 - length_);
        const size_t n = std::min(room, text.size());
        std::char_traits<CharT>::copy(buffer_ + length_, text.data(), n);
        length_ += static_cast<int>(n);
        buffer_[length_] = 0;
    }
    void AppendAscii(const char* text) { Append(detail::Ascii<CharT>(text)); }
    // Full means only the terminator slot is left.
    [[nodiscard]] bool Full() const { return length_ >= count_ - 1; }
    [[nodiscard]] int Length() const { return length_; }
    [[nodiscard]] CharT* End() const { return buffer_ + length_; }
    // Room includes the terminator slot, because FormatMessage's size counts its own terminating
    // null.
    [[nodiscard]] int Room() const { return count_ - length_; }
    // Records characters that another writer placed at End() together with its own terminator.
    void Grow(int n) { length_ += n; }

private:
    CharT* buffer_;  // not owned
    int count_;
    int length_ = 0;
};

// The overloads pick FormatMessageA or FormatMessageW by buffer type, with language 0 and no
// argument list.
DWORD FormatMessageT(DWORD flags, HMODULE module, DWORD code, char* buffer, DWORD size) {
    return ::FormatMessageA(flags, module, code, 0, buffer, size, nullptr);
}
DWORD FormatMessageT(DWORD flags, HMODULE module, DWORD code, wchar_t* buffer, DWORD size) {
    return ::FormatMessageW(flags, module, code, 0, buffer, size, nullptr);
}

template <typename CharT>
int FormatError(CharT* buffer, int count, DWORD code, const CharT* prefix, BOOL useLastError, HMODULE module) {
    if (!buffer || count <= 0) return 0;
    // The last error is read before any other call can overwrite it.
    if (useLastError) code = ::GetLastError();
    BoundedText<CharT> text(buffer, count);
    // A one-character buffer holds only the terminator the constructor wrote.
    if (count == 1) return 0;
    if (prefix) text.Append(prefix);
    // When the prefix alone filled the buffer, the result is the length of the cut prefix.
    if (text.Full()) return count - 1;
    // Inserts stay as they are: there are no arguments to put in them.
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                        (module ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    // written excludes the terminator, which FormatMessage places itself.
    const DWORD written = FormatMessageT(flags, module, code, text.End(), static_cast<DWORD>(text.Room()));
    if (written > 0) {
        text.Grow(static_cast<int>(written));
        return text.Length();
    }
    // GetLastError now reports why FormatMessage failed. 96 characters fit the fixed text and two
    // 10-digit numbers; any part past the buffer's room is cut.
    char fallback[96];
    std::snprintf(fallback, sizeof(fallback), "Error Code is %lu, FormatMessage Error Code is %lu",
                  static_cast<unsigned long>(code), static_cast<unsigned long>(::GetLastError()));
    text.AppendAscii(fallback);
    return text.Length();
}

template <typename CharT>
int FormatComError(CharT* buffer, int count, IErrorInfo* errorInfo, const CharT* prefix) {
    // Unlike FormatError, this returns 1 or 0 rather than a length. Each failure still writes its
    // reason after the prefix.
    if (!buffer || count <= 0) return 0;
    BoundedText<CharT> text(buffer, count);
    if (prefix) text.Append(prefix);
    // Holds the thread's error object only when no errorInfo is passed.
    core::ComPtr<IErrorInfo> threadError;
    if (!errorInfo) {
        const HRESULT hr = ::GetErrorInfo(0, threadError.put());
        if (FAILED(hr)) {
            text.AppendAscii("Failed to get a IErrorInfo interface.");
            return 0;
        }
        // GetErrorInfo returns S_FALSE when the thread has no error object set.
        if (hr == S_FALSE || !threadError) {
            text.AppendAscii("Object does not support the ISupportErrorInfo interface.");
            return 0;
        }
        errorInfo = threadError.get();
    }
    core::UniqueBstr description;
    if (FAILED(errorInfo->GetDescription(description.put()))) {
        text.AppendAscii("Failed to get a error message from IErrorInfo");
        return 0;
    }
    // A NULL description counts as empty.
    const wchar_t* wide = description ? description.get() : L"";
    if constexpr (std::is_same_v<CharT, wchar_t>) {
        text.Append(wide);
    } else {
        // Passing -1 and a size of 0 asks for the needed size, terminator included.
        const int size = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (size <= 0) {
            text.AppendAscii("This COM error message is a invalid unicode string.");
            return 0;
        }
        std::vector<char> narrow;
        try {
            // An allocation failure is turned into message text instead of leaving the function.
            narrow.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            text.AppendAscii("Failed to allocate memory");
            return 0;
        }
        if (::WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow.data(), size, nullptr, nullptr) <= 0) {
            text.AppendAscii("Failed to convert a COM error message to ANSI");
            return 0;
        }
        // The converted text is cut to the remaining room like any other append.
        text.Append(narrow.data());
    }
    return 1;
}

// Returns NULL when WinInet is not loaded in the process. FormatError then leaves out
// FORMAT_MESSAGE_FROM_HMODULE and uses only the system table.
HMODULE WinInetModule() { return ::GetModuleHandleW(L"wininet.dll"); }

}  // namespace

int FormatErrorMessageA(char* buffer, int count, DWORD code, const char* prefix, BOOL useLastError, HMODULE module) {
    return FormatError(buffer, count, code, prefix, useLastError, module);
}
int FormatErrorMessageW(wchar_t* buffer, int count, DWORD code, const wchar_t* prefix, BOOL useLastError,
                        HMODULE module) {
    return FormatError(buffer, count, code, prefix, useLastError, module);
}
int FormatErrorMessageA(char* buffer, int count, DWORD code, const char* prefix) {
    return FormatError(buffer, count, code, prefix, FALSE, nullptr);
}
int FormatErrorMessageW(wchar_t* buffer, int count, DWORD code, const wchar_t* prefix) {
    return FormatError(buffer, count, code, prefix, FALSE, nullptr);
}
// The overloads without a code use GetLastError.
int FormatErrorMessageA(char* buffer, int count, const char* prefix) {
    return FormatError(buffer, count, 0, prefix, TRUE, nullptr);
}
int FormatErrorMessageW(wchar_t* buffer, int count, const wchar_t* prefix) {
    return FormatError(buffer, count, 0, prefix, TRUE, nullptr);
}

int FormatWinInetErrorMessageA(char* buffer, int count, DWORD code, const char* prefix) {
    return FormatError(buffer, count, code, prefix, FALSE, WinInetModule());
}
int FormatWinInetErrorMessageW(wchar_t* buffer, int count, DWORD code, const wchar_t* prefix) {
    return FormatError(buffer, count, code, prefix, FALSE, WinInetModule());
}
int FormatWinInetErrorMessageA(char* buffer, int count, const char* prefix) {
    return FormatError(buffer, count, 0, prefix, TRUE, WinInetModule());
}
int FormatWinInetErrorMessageW(wchar_t* buffer, int count, const wchar_t* prefix) {
    return FormatError(buffer, count, 0, prefix, TRUE, WinInetModule());
}

int FormatComErrorMessageA(char* buffer, int count, IErrorInfo* errorInfo, const char* prefix) {
    return FormatComError(buffer, count, errorInfo, prefix);
}
int FormatComErrorMessageW(wchar_t* buffer, int count, IErrorInfo* errorInfo, const wchar_t* prefix) {
    return FormatComError(buffer, count, errorInfo, prefix);
}

}  // namespace Pelno
