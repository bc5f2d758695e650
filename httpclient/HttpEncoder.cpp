/*
 * Converts text of the template's character type to and from code-page and UTF-8 bytes, and
 * percent-encodes or percent-decodes it. Encoding first turns the text into wire bytes with
 * WireBytes and then escapes them with PercentEncode. Decoding goes through DecodeToBytes, which
 * converts runs of plain characters through WireBytes, turns escapes into raw bytes, and then
 * checks the whole byte string. The narrow twin reaches UTF-8 by way of UTF-16 through CHttpToolW.
 * Each ...Len function builds the full result and measures it.
 */
#include "httpclient/HttpEncoder.h"

#include "httpclient/HttpText.h"

namespace Pelno {

namespace {

// Sequence length announced by a UTF-8 lead byte (up to six bytes), 0 for a
// byte that cannot lead.
size_t Utf8SequenceLength(unsigned char lead) {
    // Bytes below 0x80 are ASCII and stand alone. Each later test masks the lead's high bits, so
    // 0xE3 (11100011) fails the 0xC0 test but gives 0xE0 under 0xF0 and announces 3 bytes.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // Leads from 0xF8 to 0xFD announce five and six bytes, so such sequences pass here too.
    if ((lead & 0xFC) == 0xF8) return 5;
    if ((lead & 0xFE) == 0xFC) return 6;
    return 0;
}

// Checks only the structure: each lead byte must be followed by as many 10xxxxxx bytes as it
// announces. Empty input counts as valid.
bool IsUtf8Sequences(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t n = Utf8SequenceLength(static_cast<unsigned char>(bytes[i]));
        // The size test catches a sequence cut short at the end. For "\xE3\x81", n is 3 but only 2
        // bytes remain.
        if (n == 0 || bytes.size() - i < n) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// False when a double-byte lead byte has no trail byte.
bool HasWholeDbcsCharacters(std::string_view bytes, UINT codePage) {
    // A lead byte takes the next byte as its trail whatever that byte is. Only a lead in the last
    // position fails.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i]))) {
            if (i + 1 >= bytes.size()) return false;
            ++i;
        }
    }
    return true;
}

bool IsUnreserved(unsigned char c) {
    // Only ASCII letters and digits stay as they are; '-', '.', '_' and '~' are escaped like any
    // other byte.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int HexValue(unsigned c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

std::string PercentEncode(std::string_view bytes) {
    // Uppercase hex digits. The byte 0xE3 gives kHex[0xE] and kHex[3], which is "%E3".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three output bytes per input byte is the worst case, so the string is never reallocated.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

template <typename CharT>
DWORD CHttpEncoderT<CharT>::AnsiEncodeLen(const CharT* text, UINT codePage) {
    // Each Len function performs the whole conversion only to return its size.
    return Tool::SafeLength(AnsiEncode(text, codePage).size());
}

template <typename CharT>
std::string CHttpEncoderT<CharT>::AnsiEncode(const CharT* text, UINT codePage) {
    Tool::CheckCodePage(codePage, std::string(kClassName) + "::AnsiEncode");
    return Tool::ToCodePage(text, codePage);
}

template <typename CharT>
DWORD CHttpEncoderT<CharT>::AnsiDecodeLen(const char* bytes, UINT codePage) {
    return Tool::SafeLength(AnsiDecode(bytes, codePage).size());
}

template <typename CharT>
typename CHttpEncoderT<CharT>::String CHttpEncoderT<CharT>::AnsiDecode(const char* bytes, UINT codePage) {
    Tool::CheckCodePage(codePage, std::string(kClassName) + "::AnsiDecode");
    // NULL bytes decode as empty text.
    return Tool::FromCodePage(bytes ? std::string_view(bytes) : std::string_view(), codePage);
}

template <typename CharT>
DWORD CHttpEncoderT<CharT>::Utf8EncodeLen(const CharT* text, UINT codePage) {
    return Tool::SafeLength(Utf8Encode(text, codePage).size());
}

template <typename CharT>
std::string CHttpEncoderT<CharT>::Utf8Encode(const CharT* text, UINT codePage) {
    Tool::CheckCodePage(codePage, std::string(kClassName) + "::Utf8Encode");
    // NULL or empty text gives an empty result without any conversion.
    if (!text || !*text) return {};
    if constexpr (std::is_same_v<CharT, char>) {
        // Narrow text goes from the code page to UTF-16 and on to UTF-8.
        return CHttpToolW::ToCodePage(CHttpToolW::FromCodePage(text, codePage), CP_UTF8);
    } else {
        return CHttpToolW::ToCodePage(std::wstring_view(text), CP_UTF8);
    }
}

template <typename CharT>
DWORD CHttpEncoderT<CharT>::Utf8DecodeLen(const char* utf8, UINT codePage) {
    return Tool::SafeLength(Utf8Decode(utf8, codePage).size());
}

template <typename CharT>
typename CHttpEncoderT<CharT>::String CHttpEncoderT<CharT>::Utf8Decode(const char* utf8, UINT codePage) {
    Tool::CheckCodePage(codePage, std::string(kClassName) + "::Utf8Decode");
    if (!utf8 || !*utf8) return {};
    if constexpr (std::is_same_v<CharT, char>) {
        // Only the narrow twin checks the sequence structure first (error 110). The wide twin
        // passes the bytes straight to the conversion.
        if (!IsUtf8Sequences(utf8)) Tool::ThrowException(kErrInvalidUtf8);
        // UTF-8 goes to UTF-16 and then into the caller's code page.
        return CHttpToolW::ToCodePage(std::wstring_view(CHttpToolW::FromCodePage(utf8, CP_UTF8)), codePage);
    } else {
        return CHttpToolW::FromCodePage(utf8, CP_UTF8);
    }
}

template <typename CharT>
std::string CHttpEncoderT<CharT>::WireBytes(const CharT* text, BOOL bUtf8, UINT codePage) {
    return WireBytes(text ? std::basic_string_view<CharT>(text) : std::basic_string_view<CharT>(), bUtf8, codePage);
}

template <typename CharT>
std::string CHttpEncoderT<CharT>::WireBytes(std::basic_string_view<CharT> text, BOOL bUtf8, UINT codePage) {
    // Without bUtf8 the text goes straight into the code page through Tool.
    if (!bUtf8) return Tool::ToCodePage(text, codePage);
    if constexpr (std::is_same_v<CharT, char>) {
        return CHttpToolW::ToCodePage(CHttpToolW::FromCodePage(text, codePage), CP_UTF8);
    } else {
        return CHttpToolW::ToCodePage(text, CP_UTF8);
    }
}

namespace {

// Percent-decoding to bytes in UTF-8 or the code page. Characters that are
// not escapes keep their own bytes in that encoding.
template <typename CharT>
std::string DecodeToBytes(const CharT* text, BOOL bUtf8, UINT codePage) {
    using Tool = CHttpToolT<CharT>;
    // Both callers reject a NULL text before this point.
    const std::basic_string_view<CharT> in(text);
    std::string bytes;
    // runStart marks the first plain character not yet converted. flushRun converts each run in
    // one piece, so a character spanning several units is never split.
    size_t runStart = 0;
    auto flushRun = [&](size_t end) {
        if (end > runStart) {
            bytes += CHttpEncoderT<CharT>::WireBytes(in.substr(runStart, end - runStart), bUtf8, codePage);
        }
    };
    for (size_t i = 0; i < in.size(); ++i) {
        const CharT c = in[i];
        if (c != '+' && c != '%') continue;
        flushRun(i);
        if (c == '+') {
            bytes += ' ';
        } else {
            // A missing or non-hex digit yields -1. "%4" at the end and "%G1" both throw.
            const int high = i + 1 < in.size() ? HexValue(static_cast<unsigned>(in[i + 1])) : -1;
            const int low = i + 2 < in.size() ? HexValue(static_cast<unsigned>(in[i + 2])) : -1;
            if (high < 0 || low < 0) Tool::ThrowException(kErrInvalidEncodedUrl);
            // "%E3" gives 14 * 16 + 3 = 227. Skipping by 2 here, plus the loop's own ++i, moves
            // past both digits.
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        }
        // The next plain run starts just after the '+' or the escape.
        runStart = i + 1;
    }
    flushRun(in.size());
    // The check covers the whole result, because escapes can build partial sequences. In UTF-8
    // mode a lone "%E3" is refused.
    if (bUtf8 ? !IsUtf8Sequences(bytes) : !HasWholeDbcsCharacters(bytes, codePage)) {
        Tool::ThrowException(kErrInvalidEncodedUrl);
    }
    return bytes;
}

}  // namespace

template <typename CharT>
DWORD CHttpEncoderT<CharT>::UrlEncodeLenA(const CharT* text, BOOL bUtf8, UINT codePage) {
    Tool::CheckNotNull(text, "_UrlEncodeLen: szStr");
    return Tool::SafeLength(UrlEncodeA(text, bUtf8, codePage).size());
}

template <typename CharT>
std::string CHttpEncoderT<CharT>::UrlEncodeA(const CharT* text, BOOL bUtf8, UINT codePage) {
    const std::string where = std::string(kClassName) + "::UrlEncodeA";
    Tool::CheckNotNull(text, where + ": szStr");
    Tool::CheckCodePage(codePage, where);
    return PercentEncode(WireBytes(text, bUtf8, codePage));
}

template <typename CharT>
std::wstring CHttpEncoderT<CharT>::UrlEncodeW(const CharT* text, BOOL bUtf8, UINT codePage) {
    const std::string where = std::string(kClassName) + "::UrlEncodeW";
    Tool::CheckNotNull(text, where + ": szStr");
    Tool::CheckCodePage(codePage, where);
    // The percent-encoded form holds only ASCII, so it widens character by character.
    return detail::Ascii<wchar_t>(PercentEncode(WireBytes(text, bUtf8, codePage)));
}

template <typename CharT>
DWORD CHttpEncoderT<CharT>::UrlDecodeLenA(const CharT* text, BOOL bUtf8, UINT codePage) {
    return Tool::SafeLength(UrlDecodeA(text, bUtf8, codePage).size());
}

template <typename CharT>
std::string CHttpEncoderT<CharT>::UrlDecodeA(const CharT* text, BOOL bUtf8, UINT codePage) {
    const std::string where = std::string(kClassName) + "::UrlDecodeA";
    Tool::CheckNotNull(text, where + ": szStr");
    Tool::CheckCodePage(codePage, where);
    const std::string bytes = DecodeToBytes(text, bUtf8, codePage);
    // Code-page bytes are returned as they are. UTF-8 bytes are re-encoded into the code page
    // through UTF-16, so the narrow result is always in the code page.
    if (!bUtf8) return bytes;
    return CHttpToolW::ToCodePage(CHttpToolW::FromCodePage(bytes, CP_UTF8), codePage);
}

template <typename CharT>
DWORD CHttpEncoderT<CharT>::UrlDecodeLenW(const CharT* text, BOOL bUtf8, UINT codePage) {
    return Tool::SafeLength(UrlDecodeW(text, bUtf8, codePage).size());
}

template <typename CharT>
std::wstring CHttpEncoderT<CharT>::UrlDecodeW(const CharT* text, BOOL bUtf8, UINT codePage) {
    const std::string where = std::string(kClassName) + "::UrlDecodeW";
    Tool::CheckNotNull(text, where + ": szStr");
    Tool::CheckCodePage(codePage, where);
    // The bytes are read back in the same encoding they were decoded as.
    return CHttpToolW::FromCodePage(DecodeToBytes(text, bUtf8, codePage), bUtf8 ? CP_UTF8 : codePage);
}

// These instantiations match the extern declarations in the header, so the template bodies need to
// exist only in this file.
template class CHttpEncoderT<char>;
template class CHttpEncoderT<wchar_t>;

}  // namespace Pelno
