// Language texts with numbers or words in them ("Resend in %d s", "a file of
// %ls or less"). The texts come from the language files, outside the
// program, so they are never printf formats: a call names its values in
// order, each value takes the next conversion of its kind, and nothing else
// of the text is read as a conversion.
//
//   a number (32 bits, as printf reads an int): %d, %i, %u, %x, %X
//   a text: %s, %ls
//
// A conversion may carry the flags "-" (left-aligned) and "0" (zeros before a
// number) and a width up to 99, and "l" before its letter. "%%" is one "%".
// Every other "%" stays as it stands: "%n", "%p", a conversion of another
// kind than the next value's, and those after the last value. A value the
// text has no conversion for is left out.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// One value of a call; made implicitly, so that a call reads
// FormatLangText(text, {saved, notSaved}).
class LangValue {
public:
    template <std::integral T>
    LangValue(T number) noexcept : number_(static_cast<uint32_t>(number)) {}
    LangValue(std::wstring_view text) noexcept : text_(text), isText_(true) {}
    LangValue(const std::wstring& text) noexcept : LangValue(std::wstring_view(text)) {}

    [[nodiscard]] bool IsText() const noexcept { return isText_; }
    [[nodiscard]] uint32_t Number() const noexcept { return number_; }
    [[nodiscard]] std::wstring_view Text() const noexcept { return text_; }

private:
    uint32_t number_ = 0;
    std::wstring_view text_;  // not owned: lives for the call
    bool isText_ = false;
};

[[nodiscard]] std::wstring FormatLangText(std::wstring_view text, std::initializer_list<LangValue> values);
