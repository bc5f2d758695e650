/*
 * Tests TextConvert: UTF-8 validity rules and how byte input becomes wide text. The BOM is
 * dropped, and input that is not UTF-8 falls back to the ANSI reading. Wide text must round-trip
 * through UTF-8 buffers and code-page strings.
 */
#include "core/base/TextConvert.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConvert, Utf8ValidityCheck) {
    struct Case {
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},            // 中文
        {"\xF0\x9F\x98\x80", true},                    // U+1F600
        {"\xC3", false},                               // cut sequence
        {"\xC0\xAF", false},                           // overlong "/"
        {"\xED\xA0\x80", false},                       // surrogate
        {"\xF4\x90\x80\x80", false},                   // above U+10FFFF
        {"\xB0\xA1", false},                           // GBK bytes
        {std::string("a\0b", 3), true},
    };
    // The length is passed explicitly, so the embedded zero in "a\0b" is checked as data and
    // accepted.
    for (const auto& c : cases) EXPECT_EQ(IsTextUTF8(c.bytes.data(), c.bytes.size()), c.utf8) << c.bytes;
}

TEST(TextConvert, BytesToCStringDropsBomAndFallsBackToAnsi) {
    EXPECT_EQ(BytesToCString("\xEF\xBB\xBF\x41", 4), L"A");
    EXPECT_EQ(BytesToCString("\xE4\xB8\xAD", 3), L"\u4E2D");
    // Not UTF-8: the ANSI reading up to the first zero byte.
    const std::string latin("caf\xE9\0tail", 9);
    const std::wstring ansi = BytesToCString(latin.data(), latin.size());
    ASSERT_EQ(ansi.size(), 4u);
    EXPECT_EQ(ansi.substr(0, 3), L"caf");
    // UTF-8 keeps every byte, zeros included.
    EXPECT_EQ(BytesToCString("a\0b", 3), std::wstring(L"a\0b", 3));
    EXPECT_EQ(BytesToCString(nullptr, 0), L"");
}

TEST(TextConvert, RoundTripsThroughUtf8AndCodePages) {
    const std::wstring text = L"Snipvera \u4E2D\u6587 \U0001F600";
    const auto buffer = WideToUtf8Buffer(text);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(Utf8TextToCString(buffer.get()), text);
    EXPECT_EQ(WideToString(text, CP_UTF8), std::string(buffer.get()));
    EXPECT_EQ(StringToWide(WideToString(text, CP_UTF8), CP_UTF8), text);
    EXPECT_EQ(WideToString(L"", CP_UTF8), "");
    const auto empty = WideToUtf8Buffer(L"");
    ASSERT_TRUE(empty);
    // Even empty input gives a buffer, holding only the closing zero.
    EXPECT_EQ(empty[0], '\0');
}

}  // namespace
