/*
 * Turns skin attribute strings into booleans, integers, rectangles, sizes, ARGB colours and
 * key-value lists. Each reader that takes a pointer accepts null and returns false or zeros for
 * it. Rect and Size share Numbers, which reads up to a given count of decimal integers separated
 * by commas or spaces.
 */
#include "duilib/Parse.h"

#include <cwchar>
#include <cwctype>

namespace DuiLib::Parse {

// Only the exact lowercase "true" or "1" count; "TRUE", "yes" and null are false.
bool Bool(const wchar_t* value) noexcept { return value && (wcscmp(value, L"true") == 0 || wcscmp(value, L"1") == 0); }

// wcstol skips leading white space and reads a leading decimal number; text with none, such as
// "abc", gives 0.
int Int(const wchar_t* value) noexcept { return value ? static_cast<int>(wcstol(value, nullptr, 10)) : 0; }

static void Numbers(const wchar_t* value, long* out, int count) noexcept {
    const wchar_t* p = value ? value : L"";
    for (int i = 0; i < count; ++i) {
        wchar_t* end = nullptr;
        out[i] = wcstol(p, &end, 10);
        // With no number here, the rest of `out` keeps what the caller put there, so "3,4" read as
        // a rectangle is {3, 4, 0, 0}.
        if (end == p) break;
        p = end;
        while (*p == L',' || *p == L' ') ++p;
    }
}

RECT Rect(const wchar_t* value) noexcept {
    long n[4] = {0, 0, 0, 0};
    Numbers(value, n, 4);
    return {n[0], n[1], n[2], n[3]};
}

SIZE Size(const wchar_t* value) noexcept {
    long n[2] = {0, 0};
    Numbers(value, n, 2);
    return {n[0], n[1]};
}

DWORD Color(const wchar_t* value) noexcept {
    if (!value) return 0;
    while (*value == L'#' || *value == L' ') ++value;
    const size_t digits = wcslen(value);
    const DWORD v = static_cast<DWORD>(wcstoul(value, nullptr, 16));
    // Six digits or fewer get an opaque alpha, so "#FF0000" is 0xFFFF0000, while "#80FF0000" keeps
    // its 0x80 alpha.
    return digits <= 6 ? (0xFF000000u | v) : v;
}

std::vector<std::pair<std::wstring, std::wstring>> Pairs(const std::wstring& text, size_t maxPairs) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    if (maxPairs == 0) return pairs;
    if (text.find(L'=') == std::wstring::npos) {
        if (!text.empty()) pairs.emplace_back(L"file", text);
        return pairs;
    }
    size_t i = 0;
    while (i < text.size() && pairs.size() < maxPairs) {
        while (i < text.size() && std::iswspace(text[i])) ++i;
        const size_t keyStart = i;
        while (i < text.size() && text[i] != L'=' && !std::iswspace(text[i])) ++i;
        std::wstring key = text.substr(keyStart, i - keyStart);
        while (i < text.size() && text[i] != L'=') ++i;
        // A trailing key with no '=' ends the reading.
        if (i >= text.size()) break;
        ++i;  // '='
        while (i < text.size() && std::iswspace(text[i])) ++i;
        std::wstring value;
        if (i < text.size() && (text[i] == L'\'' || text[i] == L'"')) {
            const wchar_t quote = text[i++];
            const size_t end = text.find(quote, i);
            // An unclosed quote takes the rest of the text as the value.
            value = text.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
            i = end == std::wstring::npos ? text.size() : end + 1;
        } else {
            const size_t start = i;
            while (i < text.size() && !std::iswspace(text[i])) ++i;
            value = text.substr(start, i - start);
        }
        // An empty key, as in "='x'", is dropped and does not count toward `maxPairs`.
        if (!key.empty()) pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

}  // namespace DuiLib::Parse
