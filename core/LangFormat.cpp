/*
 * Expands a language text by walking it from "%" to "%": FormatLangText copies the plain runs,
 * ReadConversion parses each conversion, and Show turns the next unused value into text only when
 * its kind matches. A value is used up only by a conversion that Show accepts.
 */
#include "core/LangFormat.h"

#include <optional>

namespace {

// One conversion of the text: what follows a "%" up to its letter.
struct Conversion {
    bool left = false;
    bool zeros = false;
    size_t width = 0;  // two digits at most
    wchar_t letter = 0;
    size_t length = 0;  // of the conversion after its "%"
};

// Flags come in any order and may repeat, and a leading "0" is a flag, so "-05d" gives left,
// zeros, width 5, letter d and length 4. The letter is taken as found and judged by Show; a text
// that ends first yields nothing.
std::optional<Conversion> ReadConversion(std::wstring_view rest) {
    Conversion conversion;
    size_t at = 0;
    for (; at < rest.size() && (rest[at] == L'-' || rest[at] == L'0'); ++at) {
        (rest[at] == L'-' ? conversion.left : conversion.zeros) = true;
    }
    const size_t widthStart = at;
    for (; at < rest.size() && rest[at] >= L'0' && rest[at] <= L'9'; ++at) {
        // A third digit rejects the conversion, so "%100d" stays as text.
        if (at - widthStart == 2) return std::nullopt;
        conversion.width = conversion.width * 10 + static_cast<size_t>(rest[at] - L'0');
    }
    if (at < rest.size() && rest[at] == L'l') ++at;
    if (at >= rest.size()) return std::nullopt;
    conversion.letter = rest[at];
    conversion.length = at + 1;
    return conversion;
}

bool IsNumberLetter(wchar_t letter) {
    return letter == L'd' || letter == L'i' || letter == L'u' || letter == L'x' || letter == L'X';
}

std::wstring NumberText(uint32_t bits, wchar_t letter) {
    // The bits are read as signed: 0xFFFFFFFF shows as "-1" here and as "ffffffff" under %x.
    if (letter == L'd' || letter == L'i') return std::to_wstring(static_cast<int32_t>(bits));
    if (letter == L'u') return std::to_wstring(bits);
    const wchar_t* digits = letter == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring text;
    do {
        text.insert(text.begin(), digits[bits % 16]);
        bits /= 16;
    } while (bits != 0);
    return text;
}

// The value as the conversion shows it; nothing when it is of another kind.
std::optional<std::wstring> Show(const Conversion& conversion, const LangValue& value) {
    const bool number = IsNumberLetter(conversion.letter);
    // A number letter takes only a number value and "s" only a text; any other letter takes none.
    if (number == value.IsText() || (!number && conversion.letter != L's')) return std::nullopt;
    std::wstring shown = number ? NumberText(value.Number(), conversion.letter) : std::wstring(value.Text());
    if (shown.size() >= conversion.width) return shown;
    const size_t pad = conversion.width - shown.size();
    if (conversion.left) return shown + std::wstring(pad, L' ');
    // The "-" flag wins over "0", and zeros never pad a text.
    if (!number || !conversion.zeros) return std::wstring(pad, L' ') + shown;
    const size_t sign = !shown.empty() && shown.front() == L'-' ? 1 : 0;
    // Zeros go after a minus sign: -5 at width 4 shows "-005".
    return shown.insert(sign, pad, L'0');
}

}  // namespace

std::wstring FormatLangText(std::wstring_view text, std::initializer_list<LangValue> values) {
    std::wstring result;
    result.reserve(text.size());
    const LangValue* next = values.begin();
    size_t at = 0;
    while (at < text.size()) {
        const size_t percent = text.find(L'%', at);
        // A substr with npos copies the rest of the text after the last "%".
        result.append(text.substr(at, percent == std::wstring_view::npos ? std::wstring_view::npos : percent - at));
        if (percent == std::wstring_view::npos) break;
        at = percent + 1;
        if (at < text.size() && text[at] == L'%') {
            result += L'%';
            ++at;
            continue;
        }
        const std::optional<Conversion> conversion = ReadConversion(text.substr(at));
        std::optional<std::wstring> shown;
        if (conversion && next != values.end()) shown = Show(*conversion, *next);
        // Only the "%" is written and the scan resumes just after it, so the conversion's
        // characters are copied as plain text and the value waits for the next conversion.
        if (!shown) {
            result += L'%';
            continue;
        }
        result += *shown;
        // Skips the whole conversion before moving on to the next value.
        at += conversion->length;
        ++next;
    }
    return result;
}
