/*
 * Implements the static helpers of both character twins. Library error codes become texts through
 * fixed tables, and every failure leaves as a basic_httpclientexception carrying the library code
 * and the Windows last error. Text reaches WinInet in a caller-chosen code page through the narrow
 * "A" entry points: the wide twin converts with WideCharToMultiByte, and the narrow twin passes
 * bytes through unchanged. Each WinInet and file wrapper checks its arguments, calls the API and
 * turns failure into an exception. Handles the wrappers open come back in owning wrappers, and
 * handles passed in are left open.
 */
#include "httpclient/HttpTool.h"

#include "httpclient/HttpText.h"
#include "core/Log.h"

#include <objbase.h>
#include <urlmon.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace Pelno {

namespace {

// One copy of each text per twin.
struct ErrorText {
    // Text in the narrow twin's char form, read by CHttpToolT<char>; wide holds the same text for
    // CHttpToolT<wchar_t>.
    const char* narrow;
    const wchar_t* wide;
};
// Writes each literal once: L"" s joins an empty wide literal to the same text, giving its wide
// copy.
#define PELNO_TEXT(s) {s, L"" s}

// Fallback for codes below 100 and for codes whose slot in their table is empty.
constexpr ErrorText kNotSpecified = PELNO_TEXT("Not specified");
// Given for every code of 1000 and above, whatever its value.
constexpr ErrorText kUserDefined = PELNO_TEXT("user-defined error message");
// Indexed by code % 100, so entry k is code 100 + k, for example kTexts100[12] is
// kErrArithmeticOverflow (112); the order must follow HttpClientError.
constexpr ErrorText kTexts100[] = {
    PELNO_TEXT("Unexpected error occurred."),
    PELNO_TEXT("The index is out of range."),
    PELNO_TEXT("Out of memory."),
    PELNO_TEXT("The requested URL is not a valid URL."),
    PELNO_TEXT("The post context is not started yet."),
    PELNO_TEXT("Couldn't read expected bytes from a file."),
    PELNO_TEXT("The post context has not been finished yet."),
    PELNO_TEXT("The port number is not valid."),
    PELNO_TEXT("std::exception occurred."),
    PELNO_TEXT("The encoded URL is not valid."),
    PELNO_TEXT("The UTF8 string contains an invalid character."),
    PELNO_TEXT("An unexpected arithmetic error has been occurred."),
    PELNO_TEXT("An arithmetic overflow error has been occurred."),
    PELNO_TEXT("An interger divide by zero exception has been occurred."),
    PELNO_TEXT("The file (%s) aleady exists."),
};
// Holds a single entry, so only code 200 gets a text here; 201 to 399 fall back to "Not
// specified".
constexpr ErrorText kTexts200[] = {PELNO_TEXT("")};
// Entry k is code 400 + k, for example 403 is "::InternetConnect failed."; the order matches the
// 400 block of HttpClientError.
constexpr ErrorText kTexts400[] = {
    PELNO_TEXT("::HttpQueryInfo failed."),
    PELNO_TEXT("::InternetReadFile failed."),
    PELNO_TEXT("::InternetOpen failed."),
    PELNO_TEXT("::InternetConnect failed."),
    PELNO_TEXT("::HttpOpenRequest failed."),
    PELNO_TEXT("::HttpAddRequestHeaders failed."),
    PELNO_TEXT("::HttpSendRequest failed."),
    PELNO_TEXT("::HttpSendRequestEx failed."),
    PELNO_TEXT("::InternetWriteFile failed."),
    PELNO_TEXT("::HttpEndRequest failed."),
    PELNO_TEXT("::InternetSetOption failed."),
};
// Entry k is code 600 + k; entries 3, 5 and 6 carry a %s that ThrowException can fill with a file
// path.
constexpr ErrorText kTexts600[] = {
    PELNO_TEXT("::WideCharToMultiByte failed."),
    PELNO_TEXT("::MultiByteToWideChar failed."),
    PELNO_TEXT("::ReadFile failed."),
    PELNO_TEXT("OpenFile (::CreateFile) failed (\"%s\")."),
    PELNO_TEXT("::SetFilePointer failed."),
    PELNO_TEXT("::GetFileSize failed (\"%s\")."),
    PELNO_TEXT("::WriteFile failed (\"%s\")."),
};
#undef PELNO_TEXT

// Takes the table size from the array type, so the bound check needs no separate count.
template <size_t N>
const ErrorText& Pick(const ErrorText (&table)[N], DWORD code) {
    // A code without a text in its range reads as unspecified rather than
    // past the end of the table.
    const DWORD index = code % 100;
    // Example: code 115 gives index 15, and kTexts100 has 15 entries (0 to 14), so 115 falls back
    // to kNotSpecified.
    return index < N ? table[index] : kNotSpecified;
}

// Checks the ranges from the top down, so each test only needs a lower bound: 650 goes to the 600
// table at index 50, and then to "Not specified".
const ErrorText& LookUp(DWORD code) {
    if (code >= 1000) return kUserDefined;
    if (code >= 600) return Pick(kTexts600, code);
    if (code >= 400) return Pick(kTexts400, code);
    if (code >= 200) return Pick(kTexts200, code);
    // Codes 0 to 99, including the 0 used by ThrowArgumentError, have no table.
    if (code < 100) return kNotSpecified;
    return Pick(kTexts100, code);
}

// Picks the member at compile time, so one LookUp serves both twins.
template <typename CharT>
const CharT* TextOf(const ErrorText& text) {
    if constexpr (std::is_same_v<CharT, char>) {
        return text.narrow;
    } else {
        return text.wide;
    }
}

// Size of the stack buffer GetMimeType reads from the start of a file before sniffing.
constexpr DWORD kMimeSniffBytes = 256;
// Returned by GetMimeType for an invalid handle, an empty file or a type the sniffer cannot name.
constexpr char kOctetStream[] = "application/octet-stream";

}  // namespace

template <typename CharT>
const CharT* CHttpToolT<CharT>::GetConstMessage(DWORD code) noexcept {
    // Cannot fail: LookUp always yields one of the constant entries.
    return TextOf<CharT>(LookUp(code));
}

template <typename CharT>
void CHttpToolT<CharT>::ThrowException(DWORD code) {
    // The last error is recorded as 0, so callers use this form for failures that did not come
    // from a Windows call.
    throw Exception(GetConstMessage(code), code, 0);
}

template <typename CharT>
void CHttpToolT<CharT>::ThrowException(DWORD code, DWORD lastError, const CharT* argument) {
    const CharT* text = GetConstMessage(code);
    if (!argument) throw Exception(text, code, lastError);
    // The tables hold at most one %s; the argument goes in as it stands.
    String message(text);
    static constexpr CharT kPlaceholder[] = {'%', 's', 0};
    const size_t at = message.find(kPlaceholder);
    if (at != String::npos) message.replace(at, 2, argument);
    // The limit is counted in characters of this twin, after the path is inserted, so a long path
    // is what gets cut.
    if (message.size() > 511) message.resize(511);
    throw Exception(message.c_str(), code, lastError);
}

template <typename CharT>
void CHttpToolT<CharT>::ThrowException(const CharT* message, DWORD code) {
    throw Exception(message, code, 0);
}

// Used to pass an exception from one twin on to the other with its code and last error unchanged.
template <typename CharT>
void CHttpToolT<CharT>::ThrowException(const OtherChar* message, DWORD code, DWORD lastError) {
    String converted;
    bool convertedOk = true;
    // The conversion throws its own exception (600 or 601); catching it keeps the original code
    // and last error in the exception thrown below.
    try {
        if constexpr (std::is_same_v<CharT, wchar_t>) {
            converted = Ansi2Unicode(message, CP_ACP);
        } else {
            converted = Unicode2Ansi(message, CP_ACP);
        }
    } catch (...) {
        LogCurrentException(L"CHttpTool::ThrowException");
        convertedOk = false;
    }
    // Falls back to a null message when the conversion failed or the source message was null,
    // instead of an empty or partial text.
    throw Exception(convertedOk && message ? converted.c_str() : nullptr, code, lastError);
}

template <typename CharT>
void CHttpToolT<CharT>::ThrowException(const basic_httpclientexception<OtherChar>& other) {
    ThrowException(other.GetErrorMessage(), other.ErrorCode(), other.LastError());
}

template <typename CharT>
void CHttpToolT<CharT>::ThrowArgumentError(std::string_view message) {
    // The message is built only from ASCII literals and parameter names, so widening each byte is
    // enough.
    const String text = detail::Ascii<CharT>(message);
    throw Exception(text.c_str(), 0, 0);
}

template <typename CharT>
void CHttpToolT<CharT>::CheckNotNull(const void* value, std::string_view where) {
    // Example: a where of "CHttpToolA::AddHeader: hRequest" gives "CHttpToolA::AddHeader: hRequest
    // can not be NULL."
    if (!value) ThrowArgumentError(std::string(where) + " can not be NULL.");
}

template <typename CharT>
void CHttpToolT<CharT>::CheckNotEmpty(const CharT* text, std::string_view where) {
    CheckNotNull(text, where);
    // The null check comes first, so *text is only read from a valid pointer.
    if (!*text) ThrowArgumentError(std::string(where) + " can not be an empty string.");
}

template <typename CharT>
void CHttpToolT<CharT>::CheckNotZero(DWORD value, std::string_view where) {
    if (!value) ThrowArgumentError(std::string(where) + " can not be zero.");
}

template <typename CharT>
void CHttpToolT<CharT>::CheckCodePage(UINT codePage, std::string_view where, std::string_view parameter) {
    // Every conversion here goes through this check, so a UTF-8 or UTF-7 code page never reaches
    // the Windows conversion calls.
    if (codePage == CP_UTF8 || codePage == CP_UTF7) {
        ThrowArgumentError(std::string(where) + ": CP_UTF8 and CP_UTF7 can not be used for the " +
                           std::string(parameter) + " parameter.");
    }
}

template <typename CharT>
DWORD CHttpToolT<CharT>::SafeAdd(DWORD a, DWORD b) {
    DWORD sum = 0;
    // Example: 0xFFFFFFFF + 1 wraps to 0, the builtin reports it, and the call throws 112 instead
    // of returning the wrapped sum.
    if (__builtin_add_overflow(a, b, &sum)) ThrowException(kErrArithmeticOverflow);
    return sum;
}

template <typename CharT>
DWORD CHttpToolT<CharT>::SafeLength(size_t n) {
    // Guards the narrowing of size_t lengths to the DWORD counts WinInet takes, which matters on
    // 64-bit builds.
    if (n > MAXDWORD) ThrowException(kErrArithmeticOverflow);
    return static_cast<DWORD>(n);
}

template <typename CharT>
std::wstring CHttpToolT<CharT>::Ansi2Unicode(const char* text, UINT codePage) {
    CheckCodePage(codePage, std::string(kClassName) + "::Ansi2Unicode");
    const size_t length = detail::Length(text);
    if (length == 0) return {};
    // MultiByteToWideChar takes an int length, so longer text cannot be passed without being cut.
    if (length > 0x7FFFFFFF) ThrowException(kErrArithmeticOverflow);
    const int size = static_cast<int>(length);
    // The first call, with no buffer, only measures. The explicit length means no terminating zero
    // is counted, and std::wstring supplies its own.
    const int count = ::MultiByteToWideChar(codePage, 0, text, size, nullptr, 0);
    if (count <= 0) ThrowException(kErrMultiByteToWideChar, ::GetLastError());
    std::wstring wide(static_cast<size_t>(count), L'\0');
    // A count that differs from the measured one is treated as a failure, like a returned 0.
    if (::MultiByteToWideChar(codePage, 0, text, size, wide.data(), count) != count) {
        ThrowException(kErrMultiByteToWideChar, ::GetLastError());
    }
    return wide;
}

template <typename CharT>
std::string CHttpToolT<CharT>::Unicode2Ansi(const wchar_t* text, UINT codePage) {
    CheckCodePage(codePage, std::string(kClassName) + "::Unicode2Ansi");
    if (!text) return {};
    // Both twins share the wide twin's conversion, so Unicode2Ansi behaves the same whichever twin
    // calls it.
    return CHttpToolW::ToCodePage(std::wstring_view(text), codePage);
}

template <typename CharT>
std::string CHttpToolT<CharT>::ToCodePage(const CharT* text, UINT codePage) {
    if (!text) return {};
    // A null pointer gives an empty result, which OpenRequest relies on for an absent verb or
    // referer.
    return ToCodePage(std::basic_string_view<CharT>(text), codePage);
}

template <typename CharT>
std::string CHttpToolT<CharT>::ToCodePage(std::basic_string_view<CharT> text, UINT codePage) {
    if constexpr (std::is_same_v<CharT, char>) {
        // The narrow twin copies the bytes and ignores codePage, so narrow text must already be in
        // the target code page.
        return std::string(text);
    } else {
        // Returns early because the conversion calls report failure for a zero-length input.
        if (text.empty()) return {};
        if (text.size() > 0x7FFFFFFF) ThrowException(kErrArithmeticOverflow);
        const int size = static_cast<int>(text.size());
        // Measures first and then fills an exactly sized buffer, the same two-pass scheme as
        // Ansi2Unicode.
        const int count = ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
        if (count <= 0) ThrowException(kErrWideCharToMultiByte, ::GetLastError());
        std::string bytes(static_cast<size_t>(count), '\0');
        if (::WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), count, nullptr, nullptr) != count) {
            ThrowException(kErrWideCharToMultiByte, ::GetLastError());
        }
        return bytes;
    }
}

template <typename CharT>
typename CHttpToolT<CharT>::String CHttpToolT<CharT>::FromCodePage(std::string_view bytes, UINT codePage) {
    if constexpr (std::is_same_v<CharT, char>) {
        // The inverse of ToCodePage: the narrow twin again copies without converting.
        return std::string(bytes);
    } else {
        if (bytes.empty()) return {};
        if (bytes.size() > 0x7FFFFFFF) ThrowException(kErrArithmeticOverflow);
        const int size = static_cast<int>(bytes.size());
        const int count = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
        if (count <= 0) ThrowException(kErrMultiByteToWideChar, ::GetLastError());
        std::wstring wide(static_cast<size_t>(count), L'\0');
        if (::MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), count) != count) {
            ThrowException(kErrMultiByteToWideChar, ::GetLastError());
        }
        return wide;
    }
}

template <typename CharT>
core::UniqueInternet CHttpToolT<CharT>::OpenConnection(HINTERNET internet, const CharT* serverAddr,
                                                       INTERNET_PORT port, const CharT* userName,
                                                       const CharT* password) {
    const std::string where = std::string(kClassName) + "::OpenConnection: ";
    CheckNotNull(internet, where + "hInternet");
    CheckNotEmpty(serverAddr, where + "szServerAddr");
    // Ownership passes to the owner at once, so the connection is closed if a later step throws.
    core::UniqueInternet connection(detail::InternetConnectT(internet, serverAddr, port, userName, password));
    if (!connection) ThrowException(kErrInternetConnect, ::GetLastError());
    return connection;
}

template <typename CharT>
core::UniqueInternet CHttpToolT<CharT>::OpenRequest(HINTERNET connection, const CharT* verb,
                                                    const CharT* objectName, DWORD flags, const CharT* referer,
                                                    UINT codePage) {
    const std::string where = std::string(kClassName) + "::OpenRequest";
    CheckNotNull(connection, where + ": hConnection");
    CheckNotEmpty(objectName, where + ": szObjectName");
    CheckCodePage(codePage, where);
    // The arguments are converted before the call because the request is always opened through the
    // narrow HttpOpenRequestA.
    const std::string verbA = ToCodePage(verb, codePage);
    const std::string objectA = ToCodePage(objectName, codePage);
    const std::string refererA = ToCodePage(referer, codePage);
    const char* acceptTypes[] = {"*/*", nullptr};
    // A null verb or referer is passed as null, not as the empty string ToCodePage produced for
    // it. The request always asks for HTTP/1.1 and accepts any type.
    core::UniqueInternet request(::HttpOpenRequestA(connection, verb ? verbA.c_str() : nullptr, objectA.c_str(),
                                                    "HTTP/1.1", referer ? refererA.c_str() : nullptr, acceptTypes,
                                                    flags, 0));
    if (!request) ThrowException(kErrOpenRequest, ::GetLastError());
    return request;
}

template <typename CharT>
void CHttpToolT<CharT>::AddHeader(HINTERNET request, const CharT* name, const CharT* value, UINT codePage) {
    const std::string where = std::string(kClassName) + "::AddHeader";
    CheckNotNull(request, where + ": hRequest");
    CheckNotEmpty(name, where + ": szName");
    CheckCodePage(codePage, where);
    // Builds one raw header line, e.g. "Accept-Language: en\r\n". A null value becomes an empty
    // value, not an error.
    const std::string line = ToCodePage(name, codePage) + ": " + ToCodePage(value, codePage) + "\r\n";
    // With HTTP_ADDREQ_FLAG_ADD, a header of the same name already on the request is not replaced.
    if (!::HttpAddRequestHeadersA(request, line.c_str(), SafeLength(line.size()), HTTP_ADDREQ_FLAG_ADD)) {
        ThrowException(kErrAddRequestHeaders, ::GetLastError());
    }
}

template <typename CharT>
void CHttpToolT<CharT>::SendRequest(HINTERNET request, const CharT* body, UINT codePage) {
    const std::string where = std::string(kClassName) + "::SendRequest";
    CheckNotNull(request, where + ": hRequest");
    CheckCodePage(codePage, where);
    std::string bytes = ToCodePage(body, codePage);
    // An empty body goes as a null pointer with length 0, so no optional data is attached.
    if (!::HttpSendRequestA(request, nullptr, 0, bytes.empty() ? nullptr : bytes.data(), SafeLength(bytes.size()))) {
        ThrowException(kErrSendRequest, ::GetLastError());
    }
}

template <typename CharT>
void CHttpToolT<CharT>::SendRequestEx(HINTERNET request, DWORD totalLength) {
    CheckNotNull(request, std::string(kClassName) + "::SendRequestEx: hRequest");
    // The buffers struct only announces the total body length, which later InternetWriteFile calls
    // must supply before EndRequest.
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = totalLength;
    if (!::HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) {
        ThrowException(kErrSendRequestEx, ::GetLastError());
    }
}

template <typename CharT>
DWORD CHttpToolT<CharT>::InternetWriteFile(HINTERNET request, const void* bytes, DWORD count) {
    const std::string where = std::string(kClassName) + "::InternetWriteFile: ";
    CheckNotNull(request, where + "hRequest");
    // A zero count is refused before WinInet is called, so each call writes at least one byte.
    CheckNotNull(bytes, where + "pBuffer");
    CheckNotZero(count, where + "dwNumberOfBytesToWrite");
    DWORD written = 0;
    if (!::InternetWriteFile(request, bytes, count, &written)) {
        ThrowException(kErrInternetWriteFile, ::GetLastError());
    }
    // Callers must compare this count with what they passed; fewer accepted bytes do not throw.
    return written;
}

template <typename CharT>
void CHttpToolT<CharT>::EndRequest(HINTERNET request) {
    CheckNotNull(request, std::string(kClassName) + "::EndRequest: hRequest");
    // Closes a request begun with SendRequestEx, after its body has been written.
    if (!::HttpEndRequestA(request, nullptr, 0, 0)) ThrowException(kErrEndRequest, ::GetLastError());
}

template <typename CharT>
void CHttpToolT<CharT>::InternetSetOption(HINTERNET handle, DWORD option, const CharT* text, DWORD length) {
    CheckNotNull(handle, std::string(kClassName) + "::InternetSetOption: hInternet");
    // The length is passed through unchanged, so it must be in whatever unit
    // detail::InternetSetOptionT expects.
    if (!detail::InternetSetOptionT(handle, option, text, length)) {
        ThrowException(kErrInternetSetOption, ::GetLastError());
    }
}

namespace {

// A text query of HttpQueryInfo that may need a second, larger buffer. The
// buffer is one character longer than WinInet is told and zero-filled, so the
// text ends inside it whatever the server sent.
template <typename CharT>
std::optional<std::basic_string<CharT>> QueryText(HINTERNET request, DWORD info, const CharT* name,
                                                  DWORD* index) {
    using Tool = CHttpToolT<CharT>;
    // For HTTP_QUERY_CUSTOM, WinInet reads the header name from the buffer, so the buffer must
    // first hold the name with room for its zero.
    const size_t nameLength = detail::Length(name);
    DWORD bytes = Tool::SafeLength((nameLength + 1) * sizeof(CharT));
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Example for the wide twin and a 4-character name: bytes is 10, so chars = max(6, 5) + 1
        // = 7. WinInet is told 12 bytes, and the seventh character stays zero.
        const size_t chars = std::max<size_t>(bytes / sizeof(CharT) + 1, nameLength + 1) + 1;
        std::vector<CharT> buffer(chars, CharT(0));
        // The name is copied on every attempt because each attempt starts with a fresh buffer.
        if (name) std::char_traits<CharT>::copy(buffer.data(), name, nameLength);
        DWORD length = Tool::SafeLength((chars - 1) * sizeof(CharT));
        // Saved so that a retry asks for the same occurrence of the header, not the next one.
        const DWORD indexBefore = index ? *index : 0;
        if (detail::HttpQueryInfoT<CharT>(request, info, buffer.data(), &length, index)) {
            // A defensive terminator; the spare last character was never offered to WinInet.
            buffer.back() = 0;
            return std::basic_string<CharT>(buffer.data());
        }
        const DWORD error = ::GetLastError();
        // A missing header is a normal result, not an error.
        if (error == ERROR_HTTP_HEADER_NOT_FOUND) return std::nullopt;
        if (error != ERROR_INSUFFICIENT_BUFFER) Tool::ThrowException(kErrQueryInfo, error);
        if (index) *index = indexBefore;
        // After ERROR_INSUFFICIENT_BUFFER, WinInet has put the required byte count in length, so
        // the next attempt is sized from it.
        bytes = length;
    }
    // Reached only after four attempts that each reported too small a buffer.
    Tool::ThrowException(kErrQueryInfo, ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace

template <typename CharT>
typename CHttpToolT<CharT>::String CHttpToolT<CharT>::GetStatusText(HINTERNET request) {
    CheckNotNull(request, std::string(kClassName) + "::GetStatusText: hRequest");
    // The first call only learns the size; it must fail for lack of room.
    DWORD bytes = 0;
    // Success with a null buffer, or any error other than a short buffer, means the status text
    // cannot be read, and the call throws.
    if (detail::HttpQueryInfoT<CharT>(request, HTTP_QUERY_STATUS_TEXT, nullptr, &bytes, nullptr) ||
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        ThrowException(kErrQueryInfo, ::GetLastError());
    }
    // Without a name, QueryText starts with a small buffer and grows from the size WinInet
    // reports.
    std::optional<String> text = QueryText<CharT>(request, HTTP_QUERY_STATUS_TEXT, nullptr, nullptr);
    if (!text) ThrowException(kErrQueryInfo, ERROR_HTTP_HEADER_NOT_FOUND);
    return *text;
}

template <typename CharT>
std::optional<typename CHttpToolT<CharT>::String> CHttpToolT<CharT>::GetHeader(HINTERNET request,
                                                                                const CharT* name, DWORD* index) {
    const std::string where = std::string(kClassName) + "::GetHeader: ";
    CheckNotNull(request, where + "hRequest");
    CheckNotEmpty(name, where + "szName");
    // The index is required: it picks the occurrence and is advanced by WinInet for the next call.
    CheckNotNull(index, where + "pnIdx");
    return QueryText<CharT>(request, HTTP_QUERY_CUSTOM, name, index);
}

template <typename CharT>
core::UniqueFile CHttpToolT<CharT>::OpenFile(const CharT* filePath) {
    CheckNotNull(filePath, std::string(kClassName) + "::OpenFile: szFilePath");
    // Shared read access lets other readers keep the file open. A failure is not thrown: callers
    // must test the returned owner.
    return core::UniqueFile(detail::CreateFileT(filePath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
}

template <typename CharT>
core::UniqueFile CHttpToolT<CharT>::CreateFileAlwaysToWrite(const CharT* filePath) {
    CheckNotNull(filePath, std::string(kClassName) + "::CreateFileAlwaysToWrite: szFilePath");
    // CREATE_ALWAYS truncates an existing file. A share mode of 0 keeps everyone else out while
    // the owner holds it.
    return core::UniqueFile(detail::CreateFileT(filePath, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
}

template <typename CharT>
BOOL CHttpToolT<CharT>::FileExists(const CharT* filePath) {
    CheckNotNull(filePath, std::string(kClassName) + "::FileExists: szFilePath");
    // Access 0 opens the file only to check that it is there; the owner closes the handle before
    // returning.
    const core::UniqueFile file(detail::CreateFileT(filePath, 0, FILE_SHARE_READ, OPEN_EXISTING, 0));
    return file ? TRUE : FALSE;
}

template <typename CharT>
DWORD CHttpToolT<CharT>::GetFileSize(HANDLE file, const CharT* filePath) {
    CheckNotNull(file, std::string(kClassName) + "::GetFileSize: hFile");
    DWORD high = 0;
    const DWORD low = ::GetFileSize(file, &high);
    // INVALID_FILE_SIZE can also be a real low half of a size, so only a nonzero last error counts
    // as failure.
    if (low == INVALID_FILE_SIZE) {
        const DWORD error = ::GetLastError();
        if (error != NO_ERROR) ThrowException(kErrFileSize, error, filePath);
    }
    // Sizes are 32-bit throughout; a larger file must not be cut silently.
    if (high != 0) ThrowException(kErrArithmeticOverflow);
    return low;
}

template <typename CharT>
std::string CHttpToolT<CharT>::GetMimeType(HANDLE file, UINT codePage) {
    const std::string where = std::string(kClassName) + "::GetMimeType";
    CheckNotNull(file, where + ": hFile");
    CheckCodePage(codePage, where);
    // A null handle has already thrown above; an invalid one is treated as unknown content instead
    // of an error.
    if (file == INVALID_HANDLE_VALUE) return kOctetStream;
    auto rewind = [file] {
        if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
            ThrowException(kErrFileSeek, ::GetLastError());
        }
    };
    // The type is in the file's first bytes, wherever its pointer stood.
    rewind();
    BYTE head[kMimeSniffBytes];
    DWORD read = 0;
    const BOOL readOk = ::ReadFile(file, head, kMimeSniffBytes, &read, nullptr);
    // Read before the second rewind, whose SetFilePointer call could overwrite the last error.
    const DWORD readError = ::GetLastError();
    // Rewinding before the read result is checked keeps the pointer at 0 even when the read
    // failed, as long as the seek itself succeeds.
    rewind();
    if (!readOk) ThrowException(kErrFileRead, readError);
    // An empty file gives nothing to sniff.
    if (read == 0) return kOctetStream;
    LPWSTR mime = nullptr;
    if (FAILED(::FindMimeFromData(nullptr, nullptr, head, read, nullptr, 0, &mime, 0)) || !mime) {
        return kOctetStream;
    }
    // FindMimeFromData allocates the returned string with the COM task allocator; the owner frees
    // it on every path, including a throw from the conversion.
    const core::UniqueCoTaskMem owner(mime);
    return CHttpToolW::Unicode2Ansi(mime, codePage);
}

template <typename CharT>
typename CHttpToolT<CharT>::String CHttpToolT<CharT>::CreateUploadBoundary() {
    GUID guid{};
    if (FAILED(::CoCreateGuid(&guid))) return {};
    // Sizing: 10 characters of "----TARKU-", plus 8 + 4 + 4 + 8 × 2 = 32 hex digits, plus the
    // closing "-" make 43, plus the terminator make 44.
    char text[44] = {};
    std::snprintf(text, sizeof(text), "----TARKU-%.08lx%.04x%.04x%.02x%.02x%.02x%.02x%.02x%.02x%.02x%.02x-",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    // The boundary is pure ASCII, so widening each byte gives the wide twin's text.
    return detail::Ascii<CharT>(text);
}

// Both twins are built in this file; the header's extern template declarations stop other files
// from instantiating them again.
template class CHttpToolT<char>;
template class CHttpToolT<wchar_t>;

}  // namespace Pelno
