#include "core/LangFormat.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Language texts are outside input: only the first "%d" takes the number,
// other "%" sequences stay as they are and never read an argument.
TEST(LangFormat, FirstDecimalTakesTheNumber) {
    struct Case {
        const wchar_t* text;
        int value;
        const wchar_t* expected;
    };
    for (const Case& c : {Case{L"Resend in %d s", 120, L"Resend in 120 s"},
                          Case{L"%d days", 7, L"7 days"},
                          Case{L"no number", 7, L"no number"},
                          Case{L"%s and %n %d then %d", -1, L"%s and %n -1 then %d"},
                          Case{L"", 3, L""},
                          Case{L"100%", 3, L"100%"}}) {
        EXPECT_EQ(FormatLangText(c.text, {c.value}), c.expected) << c.text;
    }
}

// Each value takes the next conversion of its kind, as printf would show it;
// nothing else of the text is read.
TEST(LangFormat, ValuesTakeConversionsOfTheirKindInOrder) {
    const std::wstring path = L"C:\\pictures";
    struct Case {
        const wchar_t* text;
        std::wstring expected;
    };
    const auto format = [&](const wchar_t* text) {
        return FormatLangText(text, {3, DWORD{0xC0000005}, path});
    };
    for (const Case& c : {
             Case{L"%d, 0x%08X, %ls", L"3, 0xC0000005, C:\\pictures"},
             Case{L"%i %u %x %s", L"3 3221225477 %x C:\\pictures"},  // no number left for %x
             Case{L"%d %d", L"3 -1073741819"},                 // 32 bits read as an int
             Case{L"[%5d] [%-12d] [%05d] [%3ls]", L"[    3] [-1073741819 ] [%05d] [C:\\pictures]"},
             Case{L"%ld %lx %12s.", L"3 c0000005  C:\\pictures."},
             Case{L"%s %d %d %s", L"%s 3 -1073741819 C:\\pictures"},  // a text waits for its own kind
             Case{L"%n%p%c%f%S %d", L"%n%p%c%f%S 3"},
             Case{L"%100d %99d", L"%100d " + std::wstring(98, L' ') + L"3"},
             Case{L"50%% off, %%d %d", L"50% off, %d 3"},
             Case{L"%", L"%"},
             Case{L"%-", L"%-"},
             Case{L"%l", L"%l"},
             Case{L"no conversion", L"no conversion"},
             Case{L"%d %d %ls %d %ls", L"3 -1073741819 C:\\pictures %d %ls"},  // more than the values
         }) {
        EXPECT_EQ(format(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(FormatLangText(L"%05d|%-4d|%3d", {-5}), L"-0005|%-4d|%3d");
    EXPECT_EQ(FormatLangText(L"%d", {}), L"%d");
}

}  // namespace
