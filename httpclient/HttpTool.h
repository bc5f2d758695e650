// Static helpers of the HTTP client library, in a narrow (CHttpToolA) and a
// wide (CHttpToolW) twin: the error texts and throw helpers every other class
// reports through, code-page conversions, throwing wrappers of the WinInet
// calls, file helpers for uploads and downloads, MIME sniffing and the
// multipart boundary.
//
// Handles these helpers open are returned in owners (core::UniqueInternet,
// core::UniqueFile); handles passed in are views and never closed here.
#pragma once

#include "core/base/Handles.h"
#include "core/net/InternetHandles.h"
#include "httpclient/HttpClientException.h"

#include <windows.h>
#include <wininet.h>

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Pelno {

// Library error codes; GetConstMessage gives their texts.
enum HttpClientError : DWORD {
    kErrUnexpected = 100,
    kErrIndexOutOfRange = 101,
    kErrOutOfMemory = 102,
    kErrInvalidUrl = 103,
    kErrPostNotStarted = 104,
    kErrFileReadShort = 105,
    kErrPostNotFinished = 106,
    kErrInvalidPort = 107,
    kErrStdException = 108,
    kErrInvalidEncodedUrl = 109,
    kErrInvalidUtf8 = 110,
    kErrArithmetic = 111,
    kErrArithmeticOverflow = 112,
    kErrDivideByZero = 113,
    kErrFileExists = 114,
    kErrQueryInfo = 400,
    kErrReadFile = 401,
    kErrInternetOpen = 402,
    kErrInternetConnect = 403,
    kErrOpenRequest = 404,
    kErrAddRequestHeaders = 405,
    kErrSendRequest = 406,
    kErrSendRequestEx = 407,
    kErrInternetWriteFile = 408,
    kErrEndRequest = 409,
    kErrInternetSetOption = 410,
    kErrWideCharToMultiByte = 600,
    kErrMultiByteToWideChar = 601,
    kErrFileRead = 602,
    kErrFileOpen = 603,
    kErrFileSeek = 604,
    kErrFileSize = 605,
    kErrFileWrite = 606,
};

template <typename CharT>
class CHttpToolT {
public:
    using CharType = CharT;
    using String = std::basic_string<CharT>;
    using Exception = basic_httpclientexception<CharT>;
    using OtherChar = std::conditional_t<std::is_same_v<CharT, char>, wchar_t, char>;
    static constexpr const char* kClassName = std::is_same_v<CharT, char> ? "CHttpToolA" : "CHttpToolW";

    CHttpToolT() = delete;

    // ---- errors -------------------------------------------------------
    // The fixed text of a library error code (never null).
    static const CharT* GetConstMessage(DWORD code) noexcept;

    [[noreturn]] static void ThrowException(DWORD code);
    // The code's text with `argument` (typically a path) in place of its %s,
    // cut to 511 characters.
    [[noreturn]] static void ThrowException(DWORD code, DWORD lastError, const CharT* argument = nullptr);
    [[noreturn]] static void ThrowException(const CharT* message, DWORD code);
    // A message of the other twin, converted in CP_ACP; no message when that fails.
    [[noreturn]] static void ThrowException(const OtherChar* message, DWORD code, DWORD lastError);
    [[noreturn]] static void ThrowException(const basic_httpclientexception<OtherChar>& other);

    // Argument checks: code 0, last error 0, an ASCII message.
    [[noreturn]] static void ThrowArgumentError(std::string_view message);
    // `where` is "Class::Operation: szArg"; the endings are added here.
    static void CheckNotNull(const void* value, std::string_view where);
    static void CheckNotEmpty(const CharT* text, std::string_view where);
    static void CheckNotZero(DWORD value, std::string_view where);
    // Refuses CP_UTF8 and CP_UTF7; `where` is "Class::Operation".
    static void CheckCodePage(UINT codePage, std::string_view where, std::string_view parameter = "CodePage");

    // Checked 32-bit arithmetic: overflow is error 112.
    static DWORD SafeAdd(DWORD a, DWORD b);
    static DWORD SafeLength(size_t n);

    // ---- conversions ----------------------------------------------------
    // NULL gives the empty text. Failures are 601 and 600 with the last error.
    static std::wstring Ansi2Unicode(const char* text, UINT codePage);
    static std::string Unicode2Ansi(const wchar_t* text, UINT codePage);
    // Text of this twin in the code page, and back (the narrow twin copies).
    static std::string ToCodePage(const CharT* text, UINT codePage);
    static std::string ToCodePage(std::basic_string_view<CharT> text, UINT codePage);
    static String FromCodePage(std::string_view bytes, UINT codePage);

    // ---- WinInet --------------------------------------------------------
    static core::UniqueInternet OpenConnection(HINTERNET internet, const CharT* serverAddr, INTERNET_PORT port,
                                               const CharT* userName, const CharT* password);
    static core::UniqueInternet OpenRequest(HINTERNET connection, const CharT* verb, const CharT* objectName,
                                            DWORD flags, const CharT* referer, UINT codePage);
    static void AddHeader(HINTERNET request, const CharT* name, const CharT* value, UINT codePage);
    static void SendRequest(HINTERNET request, const CharT* body, UINT codePage);
    static void SendRequestEx(HINTERNET request, DWORD totalLength);
    // Returns how many bytes WinInet accepted.
    static DWORD InternetWriteFile(HINTERNET request, const void* bytes, DWORD count);
    static void EndRequest(HINTERNET request);
    static void InternetSetOption(HINTERNET handle, DWORD option, const CharT* text, DWORD length);
    static String GetStatusText(HINTERNET request);
    // One occurrence of a header; *index moves to the next occurrence.
    // Empty when there is no such occurrence.
    static std::optional<String> GetHeader(HINTERNET request, const CharT* name, DWORD* index);

    // ---- files ----------------------------------------------------------
    // An invalid owner when the file cannot be opened.
    static core::UniqueFile OpenFile(const CharT* filePath);
    static core::UniqueFile CreateFileAlwaysToWrite(const CharT* filePath);
    static BOOL FileExists(const CharT* filePath);
    static DWORD GetFileSize(HANDLE file, const CharT* filePath);
    // The MIME type of a file's first 256 bytes in the code page,
    // "application/octet-stream" when unknown. Leaves the file pointer at 0.
    static std::string GetMimeType(HANDLE file, UINT codePage);

    // "----TARKU-" + 32 hex digits of a new GUID + "-"; empty when no GUID.
    static String CreateUploadBoundary();
};

extern template class CHttpToolT<char>;
extern template class CHttpToolT<wchar_t>;

using CHttpToolA = CHttpToolT<char>;
using CHttpToolW = CHttpToolT<wchar_t>;

// Runs f, turning memory exhaustion into error 102.
template <typename HttpTool, typename F>
decltype(auto) GuardMemory(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        HttpTool::ThrowException(kErrOutOfMemory);
    }
}

}  // namespace Pelno
