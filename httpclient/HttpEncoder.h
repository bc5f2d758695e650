// Text encoders of the HTTP client library: the twin's text to and from an
// ANSI code page and UTF-8, and percent-encoding as forms and query strings
// use it (letters and digits stay, a space becomes "+", every other byte
// becomes "%XX"). CHttpEncoderW works on UTF-16 text, CHttpEncoderA on text
// in the given code page. CP_UTF8 and CP_UTF7 are refused as code pages.
//
// Each encoder returns its result as a string; the ...Len operations give
// the length of that result in its own units.
#pragma once

#include "httpclient/HttpTool.h"

#include <string>

namespace Pelno {

template <typename CharT>
class CHttpEncoderT {
public:
    using Tool = CHttpToolT<CharT>;
    using String = std::basic_string<CharT>;
    static constexpr const char* kClassName = std::is_same_v<CharT, char> ? "CHttpEncoderA" : "CHttpEncoderW";

    CHttpEncoderT() = delete;

    // The text in the code page (the narrow twin copies it).
    static DWORD AnsiEncodeLen(const CharT* text, UINT codePage);
    static std::string AnsiEncode(const CharT* text, UINT codePage);
    // Code-page bytes as the twin's text.
    static DWORD AnsiDecodeLen(const char* bytes, UINT codePage);
    static String AnsiDecode(const char* bytes, UINT codePage);

    // The text in UTF-8, and back. The narrow twin refuses invalid UTF-8 (110).
    static DWORD Utf8EncodeLen(const CharT* text, UINT codePage);
    static std::string Utf8Encode(const CharT* text, UINT codePage);
    static DWORD Utf8DecodeLen(const char* utf8, UINT codePage);
    static String Utf8Decode(const char* utf8, UINT codePage);

    // Percent-encoding of the text's bytes in UTF-8 (bUtf8) or the code page.
    static DWORD UrlEncodeLenA(const CharT* text, BOOL bUtf8, UINT codePage);
    static std::string UrlEncodeA(const CharT* text, BOOL bUtf8, UINT codePage);
    static std::wstring UrlEncodeW(const CharT* text, BOOL bUtf8, UINT codePage);

    // Percent-decoding; a malformed escape or byte sequence is error 109.
    static DWORD UrlDecodeLenA(const CharT* text, BOOL bUtf8, UINT codePage);
    static std::string UrlDecodeA(const CharT* text, BOOL bUtf8, UINT codePage);
    static DWORD UrlDecodeLenW(const CharT* text, BOOL bUtf8, UINT codePage);
    static std::wstring UrlDecodeW(const CharT* text, BOOL bUtf8, UINT codePage);

    // The bytes that go on the wire for the text: UTF-8 or the code page.
    static std::string WireBytes(const CharT* text, BOOL bUtf8, UINT codePage);
    static std::string WireBytes(std::basic_string_view<CharT> text, BOOL bUtf8, UINT codePage);
};

extern template class CHttpEncoderT<char>;
extern template class CHttpEncoderT<wchar_t>;

using CHttpEncoderA = CHttpEncoderT<char>;
using CHttpEncoderW = CHttpEncoderT<wchar_t>;

}  // namespace Pelno
