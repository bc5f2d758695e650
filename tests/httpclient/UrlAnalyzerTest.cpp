// Splitting URLs into scheme, host, port, path, query and fragment.
#include "HttpTestSupport.h"

#include "httpclient/HttpUrlAnalyzer.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Offsets = std::array<DWORD, 12>;

// Returns the analyzer's twelve getters in a fixed order, offset then length for scheme, host,
// port, path, query and fragment, so one array comparison checks a whole split and a failure
// prints every position.
template <typename Analyzer>
Offsets Split(const Analyzer& a) {
    return {a.GetSchemeOffset(), a.GetSchemeLength(), a.GetHostOffset(), a.GetHostLength(),
            a.GetPortOffset(),   a.GetPortLength(),   a.GetPathOffset(), a.GetPathLength(),
            a.GetQueryOffset(),  a.GetQueryLength(),  a.GetFragmentOffset(), a.GetFragmentLength()};
}

// The port offset skips its ':' while query and fragment keep their '?' and '#': in the first case
// the port starts at 13 with length 4, the query at 21 with length 8 ("?x=1&y=2") and the fragment
// at 29 with length 4 ("#top").
TEST(UrlAnalyzer, SplitsEveryPiece) {
    const struct {
        const char* url;
        Offsets expected;
    } cases[] = {
        // scheme      host     port     path     query     fragment
        {"http://h.com:8080/a/b?x=1&y=2#top", {0, 4, 7, 5, 13, 4, 17, 4, 21, 8, 29, 4}},
        {"https://h", {0, 5, 8, 1, 9, 0, 9, 0, 9, 0, 9, 0}},
        {"http://h?q#f", {0, 4, 7, 1, 8, 0, 8, 0, 8, 2, 10, 2}},
        {"h.com/p", {0, 0, 0, 5, 5, 0, 5, 2, 7, 0, 7, 0}},
        {"http://user:pw@h/", {0, 4, 7, 4, 12, 4, 16, 1, 17, 0, 17, 0}},
        {"http://h/p#f?x", {0, 4, 7, 1, 8, 0, 8, 2, 10, 0, 10, 4}},
        // "://" inside a query is no scheme
        {"h/r?u=http://x", {0, 0, 0, 1, 1, 0, 1, 2, 3, 11, 14, 0}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(Pelno::CHttpUrlAnalyzerT<Pelno::CHttpToolA>(c.url, 0)), c.expected) << c.url;
        // Widening each char by value gives the same text only because every case is ASCII, so the
        // narrow and wide analyzers must report identical offsets.
        const std::wstring wide(c.url, c.url + strlen(c.url));
        EXPECT_EQ(Split(Pelno::CHttpUrlAnalyzerT<Pelno::CHttpToolW>(wide.c_str(), 0)), c.expected) << c.url;
    }
    EXPECT_EQ(Split(Pelno::CHttpUrlAnalyzerT<Pelno::CHttpToolW>(nullptr, 0)), Offsets{});
}

TEST(UrlAnalyzer, RefusesUtf8AsCodePage) {
    const auto e = httptest::CatchW([] { Pelno::CHttpUrlAnalyzerT<Pelno::CHttpToolW>(L"http://h/", CP_UTF8); });
    EXPECT_STREQ(e.GetErrorMessage(),
                 L"CHttpUrlAnalyzerT::Analyze: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
}

}  // namespace
