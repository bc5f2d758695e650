/*
 * Maps charset labels to Windows code pages through a fixed table, and turns page bytes into
 * UTF-16 text. DecodeText chooses a path by code page. UTF-8 and code page 0 go through a
 * hand-written decoder that puts one U+FFFD for each ill-formed part. Double-byte code pages go to
 * MultiByteToWideChar one character at a time, so a bad pair spoils only itself. Other code pages
 * are converted whole, strictly first and then with the system's own replacement. A code page the
 * system cannot describe or convert falls back to the UTF-8 decoder.
 */
#include "webengine/Charset.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace webengine {
namespace {

// One table entry: a label and the code page it names. Several labels may share one code page.
struct Label {
    std::string_view name;
    UINT codePage;
};

// Searched in order, and the first entry of the right length that matches wins. Entries must be
// lower case with no blanks, because the match lowers only the input's letters. The Latin-1 and
// ASCII labels give 1252, and iso-8859-9 gives 1254.
constexpr Label kLabels[] = {
    {"utf-8", CP_UTF8},         {"utf8", CP_UTF8},           {"unicode-1-1-utf-8", CP_UTF8},
    {"iso-8859-1", 1252},       {"iso8859-1", 1252},         {"iso_8859-1", 1252},
    {"latin1", 1252},           {"l1", 1252},                {"us-ascii", 1252},
    {"ascii", 1252},            {"windows-1252", 1252},      {"cp1252", 1252},
    {"x-cp1252", 1252},         {"windows-1250", 1250},      {"cp1250", 1250},
    {"windows-1251", 1251},     {"cp1251", 1251},            {"windows-1253", 1253},
    {"windows-1254", 1254},     {"windows-1255", 1255},      {"windows-1256", 1256},
    {"windows-1257", 1257},     {"windows-1258", 1258},      {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},      {"iso-8859-4", 28594},       {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},      {"iso-8859-7", 28597},       {"iso-8859-8", 28598},
    {"iso-8859-9", 1254},       {"iso-8859-13", 28603},      {"iso-8859-15", 28605},
    {"koi8-r", 20866},          {"koi8-u", 21866},           {"windows-874", 874},
    {"tis-620", 874},           {"gbk", 936},                {"gb2312", 936},
    {"x-gbk", 936},             {"cp936", 936},              {"csgb2312", 936},
    {"gb_2312-80", 936},        {"chinese", 936},            {"gb18030", 54936},
    {"big5", 950},              {"big5-hkscs", 950},         {"cn-big5", 950},
    {"x-x-big5", 950},          {"csbig5", 950},             {"shift_jis", 932},
    {"shift-jis", 932},         {"sjis", 932},               {"x-sjis", 932},
    {"ms_kanji", 932},          {"windows-31j", 932},        {"csshiftjis", 932},
    {"euc-jp", 20932},          {"iso-2022-jp", 50220},      {"euc-kr", 949},
    {"ks_c_5601-1987", 949},    {"windows-949", 949},        {"korean", 949},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Lowers ASCII letters only, whatever the locale. Bytes at or above 0x80 stay as they are, so a
// label with such bytes never matches an entry.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr wchar_t kReplacement = 0xFFFD;

// Below 0x10000 one UTF-16 unit, otherwise a surrogate pair. Example: U+1F600 becomes 0xF600 after
// the subtraction, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 =
// 0xDE00.
void AppendCodePoint(std::wstring& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

// UTF-8 with each ill-formed part (the longest start of a valid sequence,
// or one byte) as one U+FFFD.
std::wstring DecodeUtf8(std::string_view bytes) {
    // Only one leading byte-order mark is dropped, and a later one is decoded like any other
    // character.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::wstring out;
    // Each input byte gives at most one UTF-16 unit (four bytes give two units, an ill-formed part
    // gives one), so the byte count is enough room.
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int trail = 0;
        uint32_t cp = 0;
        // The first trail byte's range narrows for E0 (no overlong three-byte forms), ED (no
        // surrogates), F0 (no overlong four-byte forms) and F4 (nothing above U+10FFFF). Later
        // trail bytes always take 0x80..0xBF.
        uint8_t low = 0x80, high = 0xBF;  // the first trail byte's range
        // Stray trail bytes 80..BF, C0, C1 and F5..FF are never lead bytes, so they fall to the
        // else branch as one U+FFFD each.
        if (b >= 0xC2 && b <= 0xDF) {
            trail = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            trail = 2;
            cp = b & 0x0F;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            trail = 3;
            cp = b & 0x07;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool whole = true;
        // j stops at the first missing or out-of-range byte. That byte is not consumed and is read
        // again as a new start. Example: E2 82 41 gives one U+FFFD for E2 82, then 'A'.
        for (int k = 0; k < trail; ++k, ++j) {
            if (j >= n) {
                whole = false;
                break;
            }
            const auto t = static_cast<uint8_t>(bytes[j]);
            if (t < (k == 0 ? low : 0x80) || t > (k == 0 ? high : 0xBF)) {
                whole = false;
                break;
            }
            cp = (cp << 6) | (t & 0x3F);
        }
        if (whole) {
            AppendCodePoint(out, cp);
        } else {
            out += kReplacement;
        }
        i = j;
    }
    return out;
}

// One call of the system's conversion; false when the code page rejects the
// bytes (with MB_ERR_INVALID_CHARS) or the conversion fails.
bool Convert(std::string_view bytes, UINT codePage, DWORD flags, std::wstring& out) {
    if (bytes.empty()) return true;
    // The API takes an int length, so longer input converts only its first INT_MAX / 2 bytes.
    const int length = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX / 2));
    // The first call passes no buffer and asks how many UTF-16 units are needed. The second call
    // writes them after what out already holds.
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (size <= 0) return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(size));
    if (MultiByteToWideChar(codePage, flags, bytes.data(), length, out.data() + at, size) != size) {
        // Cutting out back to its earlier length means a failed attempt leaves nothing in text the
        // caller is appending to.
        out.resize(at);
        return false;
    }
    return true;
}

// A double-byte code page character by character: ASCII as it stands, a
// lead byte with its trail byte, and whatever the code page rejects as
// U+FFFD (a rejected pair gives its trail byte another chance on its own).
std::wstring DecodeDoubleByte(std::string_view bytes, UINT codePage) {
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // The pair is tried strictly, and Convert appends the character only when the code page
        // accepts it.
        if (IsDBCSLeadByteEx(codePage, b) && i + 1 < bytes.size() &&
            Convert(bytes.substr(i, 2), codePage, MB_ERR_INVALID_CHARS, out)) {
            i += 2;
            continue;
        }
        // A lead byte whose pair was rejected, or that ends the input, becomes U+FFFD and only
        // that byte is consumed. Any other high byte, such as the trail byte of a rejected pair,
        // is tried on its own.
        if (IsDBCSLeadByteEx(codePage, b) || !Convert(bytes.substr(i, 1), codePage, MB_ERR_INVALID_CHARS, out)) {
            out += kReplacement;
        }
        ++i;
    }
    return out;
}

}  // namespace

// A table code page that this system does not have answers 0, the same as an unknown label.
UINT CodePageOfCharset(std::string_view label) {
    while (!label.empty() && IsBlank(label.front())) label.remove_prefix(1);
    while (!label.empty() && IsBlank(label.back())) label.remove_suffix(1);
    for (const Label& known : kLabels) {
        if (known.name.size() != label.size()) continue;
        if (std::equal(label.begin(), label.end(), known.name.begin(),
                       [](char a, char b) { return Lower(a) == b; })) {
            return IsValidCodePage(known.codePage) ? known.codePage : 0;
        }
    }
    return 0;
}

std::wstring DecodeText(std::string_view bytes, UINT codePage) {
    // Code page 0 is the unknown-label answer of CodePageOfCharset, so it is read as UTF-8.
    if (codePage == CP_UTF8 || codePage == 0) return DecodeUtf8(bytes);
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) return DecodeUtf8(bytes);
    // MaxCharSize 2 marks a lead/trail double-byte page, which is decoded piece by piece.
    if (info.MaxCharSize == 2) return DecodeDoubleByte(bytes, codePage);
    std::wstring out;
    // Single-byte code pages define every byte. The others (GB18030,
    // EUC-JP, ISO-2022-JP) are read strictly first; where the code page
    // refuses the bytes or the check itself, its own replacement stands.
    if (info.MaxCharSize == 1 || !Convert(bytes, codePage, MB_ERR_INVALID_CHARS, out)) {
        out.clear();
        // Flags 0 lets the code page put its own replacement for undefined bytes. If even that
        // fails, the text is decoded as UTF-8.
        if (!Convert(bytes, codePage, 0, out)) return DecodeUtf8(bytes);
    }
    return out;
}

}  // namespace webengine
