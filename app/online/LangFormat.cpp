/*
 * Puts the number in place of the first "%d". A text without "%d" is returned unchanged.
 */
#include "app/online/LangFormat.h"

std::wstring FormatLangNumber(const std::wstring& text, int value) {
    std::wstring result = text;
    const size_t at = result.find(L"%d");
    if (at != std::wstring::npos) result.replace(at, 2, std::to_wstring(value));
    return result;
}
