// Url-encoded POST bodies, one-shot and step by step.
#include "HttpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using httptest::CatchW;
using httptest::RequestBody;
using httptest::RequestHeader;
using httptest::UniquePath;

// Pairs follow the map's case-insensitive name order (A, b, c, raw name), not the order of the
// calls. Values are form-encoded: a space becomes '+', '&' becomes %26, and é becomes its UTF-8
// bytes %C3%A9 under SetUseUtf8. The raw flags leave "raw name" and "a+b" untouched.
TEST(RequestPost, EncodesParametersInMapOrder) {
    const std::string wide = UniquePath("wide");
    Pelno::CHttpClientW client;
    client.SetUseUtf8(TRUE);
    client.AddParam(L"b", L"x y");
    client.AddParam(L"A", L"1&2");
    client.AddParam(L"c", L"\u00e9");
    client.AddParam(L"raw name", L"a+b", Pelno::kParamRawName | Pelno::kParamRawValue);
    auto response = client.RequestPost(httptest::UrlW(wide).c_str(), FALSE);
    EXPECT_EQ(response->GetStatus(), 200u);
    const std::string expected = "A=1%262&b=x+y&c=%C3%A9&raw name=a+b";
    EXPECT_EQ(RequestBody(wide), expected);
    EXPECT_EQ(RequestHeader(wide, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(RequestHeader(wide, "Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(RequestHeader(wide, "Cache-Control"), "no-cache");

    const std::string narrow = UniquePath("narrow");
    Pelno::CHttpClientA clientA;
    // Under code page 1252 the byte 0xE9 goes out as %E9, and the two values of "c" keep their
    // order. Passing TRUE as the second argument leaves out the Cache-Control header that FALSE
    // adds.
    clientA.SetAnsiCodePage(1252);
    clientA.AddParam("c", "\xE9");
    clientA.AddParam("c", "second");
    EXPECT_EQ(clientA.RequestPost(httptest::UrlA(narrow).c_str(), TRUE)->GetStatus(), 200u);
    EXPECT_EQ(RequestBody(narrow), "c=%E9&c=second");
    EXPECT_EQ(RequestHeader(narrow, "Cache-Control"), "");
}

TEST(RequestPost, WithoutParametersTheFirstStepAnswers) {
    const std::string path = UniquePath("empty");
    Pelno::CHttpClientW client;
    client.BeginPost(httptest::UrlW(path).c_str(), FALSE);
    // With nothing to send, the first Proceed already returns the response. The context is then
    // over, so Cancel finds nothing and returns false.
    auto response = client.Proceed(1024);
    ASSERT_TRUE(response);
    EXPECT_EQ(httptest::ReadAll(*response), "1");
    EXPECT_EQ(RequestBody(path), "");
    EXPECT_EQ(RequestHeader(path, "Content-Length"), "0");
    EXPECT_FALSE(client.Cancel());
}

TEST(RequestPost, StepsSendFramingThenValuePieces) {
    const std::string path = UniquePath("steps");
    Pelno::CHttpClientW client;
    client.AddParam(L"a", L"hello");
    client.AddParam(L"b", L"");
    client.BeginPost(httptest::UrlW(path).c_str(), TRUE);

    Pelno::CHttpPostStatW stat;
    // Right after BeginPost the first parameter already counts as posted. ActualTotalByte (10)
    // covers all of "a=hello&b=", while CurrParamTotalByte (5) counts only the value "hello".
    client.QueryPostStat(stat);
    EXPECT_EQ(stat.PostedCount(), 1u);
    EXPECT_STREQ(stat.CurrParam(), L"a");
    EXPECT_EQ(stat.CurrParamTotalByte(), 5u);
    EXPECT_EQ(stat.ActualTotalByte(), 10u);
    EXPECT_EQ(stat.ActualPostedByte(), 0u);

    // "a=", "he", "ll", "o", "&b=", then the response.
    const DWORD actualAfterStep[] = {2, 4, 6, 7, 10};
    // Each Proceed(2) sends at most 2 value bytes and never crosses into the next piece. Framing
    // goes whole: "&b=" is 3 bytes, and its empty value goes with it in one step. The sixth call
    // returns the response.
    for (const DWORD expected : actualAfterStep) {
        ASSERT_FALSE(client.Proceed(2));
        client.QueryPostStat(stat);
        EXPECT_EQ(stat.ActualPostedByte(), expected);
    }
    // PostedByte counts value bytes only, 5 for "hello"; ActualPostedByte also counts the framing.
    EXPECT_EQ(stat.PostedByte(), 5u);
    EXPECT_TRUE(stat.IsComplete());
    ASSERT_TRUE(client.Proceed(2));
    EXPECT_EQ(RequestBody(path), "a=hello&b=");
    client.QueryPostStat(stat);
    // Once the response has been returned the context is no longer active, so a stat taken
    // afterwards throws when read.
    EXPECT_STREQ(CatchW([&] { stat.PostedCount(); }).GetErrorMessage(),
                 L"CHttpPostStatT::PostedCount: The post context is not active.");
}

}  // namespace
