#include "app/online/LangFormat.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(FormatLangNumber(c.text, c.value), c.expected) << c.text;
    }
}

}  // namespace
