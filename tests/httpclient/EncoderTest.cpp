// Percent-encoding and the code-page and UTF-8 conversions of both twins.
#include "HttpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Pelno::CHttpEncoderA;
using Pelno::CHttpEncoderW;
using httptest::CatchA;
using httptest::CatchW;

// kWestern and kChinese are the Windows code pages 1252 and 936, one single-byte and one
// double-byte, so each conversion path gets both kinds of input.
constexpr UINT kWestern = 1252;
constexpr UINT kChinese = 936;

// The expected results show which characters are escaped: letters stay and a space becomes +, but
// each of - _ . ~ / ? = is escaped. In UTF-8 mode é takes two escapes, and in code-page mode it
// takes one.
TEST(UrlEncode, LettersDigitsSpacesAndEscapes) {
    const struct {
        const wchar_t* text;
        BOOL utf8;
        UINT codePage;
        const char* encoded;
    } cases[] = {
        {L"a b&c", TRUE, kWestern, "a+b%26c"},
        {L"a b&c", FALSE, kWestern, "a+b%26c"},
        {L"\u00e9", TRUE, kWestern, "%C3%A9"},
        {L"\u00e9", FALSE, kWestern, "%E9"},
        {L"\u4e2d", FALSE, kChinese, "%D6%D0"},
        {L"-_.~/?=", TRUE, kWestern, "%2D%5F%2E%7E%2F%3F%3D"},
        {L"\U0001F600", TRUE, kWestern, "%F0%9F%98%80"},
        {L"", TRUE, kWestern, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CHttpEncoderW::UrlEncodeA(c.text, c.utf8, c.codePage), c.encoded);
        EXPECT_EQ(testing_support::ToUtf8(CHttpEncoderW::UrlEncodeW(c.text, c.utf8, c.codePage)), c.encoded);
        // The length function counts the encoded text without its terminator, so it must equal
        // strlen of the expected string, which is 0 for the empty case.
        EXPECT_EQ(CHttpEncoderW::UrlEncodeLenA(c.text, c.utf8, c.codePage), strlen(c.encoded));
        // The narrow twin starts from the same text in the code page.
        const std::string narrow = Pelno::CHttpToolW::Unicode2Ansi(c.text, c.codePage);
        // Text that the code page cannot hold, such as U+4E2D or the emoji in 1252, does not
        // survive the trip to narrow and back. The narrow twin is checked only where its input
        // carries the same characters.
        if (Pelno::CHttpToolW::Ansi2Unicode(narrow.c_str(), c.codePage) == c.text) {
            EXPECT_EQ(CHttpEncoderA::UrlEncodeA(narrow.c_str(), c.utf8, c.codePage), c.encoded);
        }
    }
}

// Each text, including %, +, #, quotes and the empty string, must come back unchanged from a UTF-8
// encode and decode. The decoded length must equal wcslen of the original.
TEST(UrlDecode, RoundTripsAnyText) {
    const wchar_t* texts[] = {L"a b&c", L"100% = \"x\"", L"\u00e9t\u00e9 \u00e0 Paris", L"\u4e2d\u6587 \u6d4b\u8bd5",
                              L"\U0001F600 smile", L"+%&=?#", L""};
    for (const wchar_t* text : texts) {
        const std::wstring encoded = CHttpEncoderW::UrlEncodeW(text, TRUE, kWestern);
        EXPECT_EQ(CHttpEncoderW::UrlDecodeW(encoded.c_str(), TRUE, kWestern), text) << encoded;
        EXPECT_EQ(CHttpEncoderW::UrlDecodeLenW(encoded.c_str(), TRUE, kWestern), wcslen(text));
        // In UTF-8 mode the escapes do not depend on the code page argument. Text encoded by the
        // wide twin with 936 therefore decodes in the narrow twin to the same wide text.
        const std::string utf8Encoded = CHttpEncoderW::UrlEncodeA(text, TRUE, kChinese);
        EXPECT_EQ(CHttpEncoderA::UrlDecodeW(utf8Encoded.c_str(), TRUE, kChinese), text);
    }
    // In code-page mode the narrow decoder returns bytes in code page 936, not wide text. It is
    // therefore compared with Unicode2Ansi of the same string.
    const std::wstring chinese = L"\u4e2d\u6587 x";
    const std::string inCodePage = CHttpEncoderW::UrlEncodeA(chinese.c_str(), FALSE, kChinese);
    EXPECT_EQ(CHttpEncoderA::UrlDecodeA(inCodePage.c_str(), FALSE, kChinese),
              Pelno::CHttpToolW::Unicode2Ansi(chinese.c_str(), kChinese));
    EXPECT_EQ(CHttpEncoderW::UrlDecodeW(L"a+b%26c", FALSE, kWestern), L"a b&c");
    // Lower-case hex is accepted. A UTF-8 escape decoded by the narrow twin is converted to the
    // given code page, so é ends up as the single 1252 byte.
    EXPECT_EQ(CHttpEncoderA::UrlDecodeA("%c3%A9", TRUE, kWestern), "\xE9");
}

// Every case here must throw code 109 from both twins: a truncated escape, a bad hex digit, a cut
// UTF-8 sequence, a stray continuation byte, or an unfinished double-byte character.
TEST(UrlDecode, MalformedEscapesAreError109) {
    const struct {
        const char* text;
        BOOL utf8;
    } cases[] = {
        {"%", TRUE}, {"abc%4", TRUE}, {"%G1", FALSE}, {"%4x", FALSE},
        {"%C3", TRUE},        // a UTF-8 sequence cut short
        {"%80abc", TRUE},     // a continuation byte cannot lead
        {"x%D6", FALSE},      // a double-byte lead byte with nothing after it
    };
    for (const auto& c : cases) {
        // kChinese matters for "x%D6": in code page 936 that byte starts a two-byte character, so
        // a lone one is malformed.
        EXPECT_EQ(CatchA([&] { CHttpEncoderA::UrlDecodeA(c.text, c.utf8, kChinese); }).ErrorCode(), 109u) << c.text;
        // The wide input widens each byte to one wchar_t, which keeps the text only because every
        // case is ASCII.
        const std::wstring wide(c.text, c.text + strlen(c.text));
        EXPECT_EQ(CatchW([&] { CHttpEncoderW::UrlDecodeW(wide.c_str(), c.utf8, kChinese); }).ErrorCode(), 109u)
            << c.text;
    }
}

TEST(Encoders, CodePageAndUtf8Conversions) {
    const std::wstring text = L"\u00c0 la plage \u20ac";
    const std::string western = Pelno::CHttpToolW::Unicode2Ansi(text.c_str(), kWestern);
    // In 1252, À and the euro sign are each one byte, so the narrow text has the same length as
    // the wide one.
    EXPECT_EQ(western, "\xC0 la plage \x80");
    EXPECT_EQ(CHttpEncoderW::AnsiEncode(text.c_str(), kWestern), western);
    EXPECT_EQ(CHttpEncoderW::AnsiEncodeLen(text.c_str(), kWestern), western.size());
    EXPECT_EQ(CHttpEncoderW::AnsiDecode(western.c_str(), kWestern), text);
    EXPECT_EQ(CHttpEncoderW::AnsiDecodeLen(western.c_str(), kWestern), text.size());
    EXPECT_EQ(CHttpEncoderA::AnsiEncode(western.c_str(), kWestern), western);

    // Utf8Encode on the narrow twin first reads its input as code-page bytes. Utf8Decode on the
    // narrow twin converts back to code-page bytes, so its length is the 1252 size, not the UTF-8
    // size.
    const std::string utf8 = "\xC3\x80 la plage \xE2\x82\xAC";
    EXPECT_EQ(CHttpEncoderW::Utf8Encode(text.c_str(), kWestern), utf8);
    EXPECT_EQ(CHttpEncoderA::Utf8Encode(western.c_str(), kWestern), utf8);
    EXPECT_EQ(CHttpEncoderA::Utf8EncodeLen(western.c_str(), kWestern), utf8.size());
    EXPECT_EQ(CHttpEncoderW::Utf8Decode(utf8.c_str(), kWestern), text);
    EXPECT_EQ(CHttpEncoderA::Utf8Decode(utf8.c_str(), kWestern), western);
    EXPECT_EQ(CHttpEncoderA::Utf8DecodeLen(utf8.c_str(), kWestern), western.size());
    // A null or empty input yields a length of 0 here, unlike UrlEncodeLenA, which throws on null.
    EXPECT_EQ(CHttpEncoderW::AnsiEncodeLen(nullptr, kWestern), 0u);
    EXPECT_EQ(CHttpEncoderW::Utf8EncodeLen(L"", kWestern), 0u);

    // An invalid UTF-8 sequence, a lead byte followed by '(', is error 110, not the 109 of
    // malformed URL escapes.
    EXPECT_EQ(CatchA([] { CHttpEncoderA::Utf8Decode("ok \xC3(", kWestern); }).ErrorCode(), 110u);
}

// Argument errors carry code 0 and a message naming the twin's method, so the test checks the text
// rather than the code.
TEST(Encoders, RefuseUtf8AndUtf7AsCodePage) {
    for (const UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_UTF7)}) {
        const auto e = CatchW([&] { CHttpEncoderW::UrlEncodeA(L"x", TRUE, codePage); });
        EXPECT_EQ(e.ErrorCode(), 0u);
        EXPECT_STREQ(e.GetErrorMessage(),
                     L"CHttpEncoderW::UrlEncodeA: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    }
    EXPECT_STREQ(CatchA([] { CHttpEncoderA::AnsiDecode("x", CP_UTF8); }).GetErrorMessage(),
                 "CHttpEncoderA::AnsiDecode: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    // Here the null-text check fires, and its message names _UrlEncodeLen instead of the public
    // method.
    EXPECT_STREQ(CatchW([] { CHttpEncoderW::UrlEncodeLenA(nullptr, TRUE, 0); }).GetErrorMessage(),
                 L"_UrlEncodeLen: szStr can not be NULL.");
}

}  // namespace
