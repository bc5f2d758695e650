// The text fetch against the transport fixture server: each route reads a
// whole reply and decodes it once, and the next route is taken only when the
// one before yields nothing.
#include "TransportFixture.h"

#include "core/CurlClient.h"
#include "core/HttpText.h"
#include "core/TextConvert.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <vector>

namespace {

using namespace transport_test;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// How many requests fail before the route answers, and what its request
// looks like on the wire.
struct Route {
    const char* name;
    int failuresBefore;
    const char* mark;    // in the answering request
    const char* absent;  // not in it
};

const Route kRoutes[] = {
    {"libcurl", 0, "\r\nAuthorization: Basic YWRvcjprZWxw\r\n", "\r\nHOST:"},
    {"WinInet", 1, "\r\nHost: 127.0.0.1:", "Authorization"},
    {"Socket", 3, "\r\nHOST:127.0.0.1:", "Authorization"},
};

class HttpGetTextRoute : public testing::TestWithParam<Route> {};

TEST_P(HttpGetTextRoute, ReadsTheWholeReplyAndDecodesItOnce) {
    const Route& route = GetParam();
    // More than 4096 bytes, with a three-byte character split between two
    // network writes 0.3 s apart.
    const std::string head = "{" + Pattern(6000) + "\xE4\xB8";
    const std::string tail = "\xAD}";
    const std::string path = TestPath("text");
    std::vector<Json::Value> replies(static_cast<size_t>(route.failuresBefore), CloseReply());
    replies.push_back(PiecesReply({head, tail}, 0.3));
    Script(path, replies);

    EXPECT_TRUE(SameText(HttpGetText(Url(path), true, false), L"{" + Wide(Pattern(6000)) + L"\u4E2D}"));

    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), static_cast<size_t>(route.failuresBefore) + 1);
    const std::string raw = RawOf(requests.back());
    EXPECT_NE(raw.find(route.mark), std::string::npos) << raw;
    EXPECT_EQ(raw.find(route.absent), std::string::npos) << raw;
}

TEST_P(HttpGetTextRoute, DecodesAnsiRepliesInTheThreadCodePage) {
    const Route& route = GetParam();
    const std::string body = "{caf\xE9}";
    const std::string path = TestPath("ansi");
    std::vector<Json::Value> replies(static_cast<size_t>(route.failuresBefore), CloseReply());
    replies.push_back(BodyReply(body));
    Script(path, replies);

    EXPECT_EQ(HttpGetText(Url(path), false, false), StringToWide(body, CP_THREAD_ACP));
}

INSTANTIATE_TEST_SUITE_P(Routes, HttpGetTextRoute, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

TEST(HttpGetText, EmptyWhenNoRouteAnswers) {
    EXPECT_EQ(HttpGetText(RefusedUrl("/nothing"), true, false), L"");
}

// The plain fixture port closes on a TLS hello, so each route's https
// attempt fails; none may fall back to sending the request in clear text.
TEST(HttpGetText, AnHttpsUrlNeverTravelsInClearText) {
    const std::string path = TestPath("secure");
    Script(path, {BodyReply("{}"), BodyReply("{}"), BodyReply("{}"), BodyReply("{}")});
    std::wstring url = Url(path);
    url.replace(0, 4, L"https");
    EXPECT_EQ(HttpGetText(url, true, false), L"");
    EXPECT_TRUE(Requests(path).empty());
}

TEST(HttpGetText, EmptyWhenTheReplyNeverEnds) {
    const std::string path = TestPath("endless").replace(0, 0, "/endless");
    EXPECT_TRUE(SameText(HttpGetText(Url(path), true, false), L""));
}

// A host that sends a byte every 0.3 s (the body of 40 bytes, or the head
// and the body, would take 12 s or more) holds no route past its time in
// all, lowered here to 1.5 s from the program's 30, and the whole fetch no
// longer than its three routes. The cases run side by side.
TEST(HttpGetText, ATricklingHostHoldsNoRoutePastTheTotalTime) {
    constexpr unsigned long kTotalMs = 1500;
    using Fetch = std::wstring (*)(const std::wstring& url);
    const struct {
        const char* name;
        Fetch fetch;
    } routes[] = {
        {"libcurl", [](const std::wstring& url) { return CCurlClient(true, kTotalMs).Get(url, false); }},
        {"WinInet", [](const std::wstring& url) { return WinInetGetText(url, true, 20000, kTotalMs); }},
        {"socket", [](const std::wstring& url) { return GetStringFromUrl(url, 20000, true, kTotalMs); }},
        {"all-routes", [](const std::wstring& url) { return HttpGetText(url, true, false, kTotalMs); }},
    };
    struct Outcome {
        std::string name;
        ULONGLONG limit = 0;
        std::wstring text = L"unset";
        ULONGLONG took = 0;
    };
    std::vector<Outcome> outcomes;
    std::vector<std::thread> threads;
    outcomes.reserve(std::size(routes) * 2);
    for (const auto& route : routes) {
        for (const char* trickle : {"", "&head=1"}) {
            Outcome& outcome = outcomes.emplace_back();
            outcome.name = std::string(route.name) + (*trickle ? "-head" : "-body");
            outcome.limit = (route.fetch == routes[3].fetch ? 3 : 1) * kTotalMs + 2500;
            const std::wstring url = Url("/trickle" + TestPath(outcome.name) + "?every=0.3&n=40" + trickle);
            threads.emplace_back([&outcome, url, fetch = route.fetch] {
                const ULONGLONG start = GetTickCount64();
                outcome.text = fetch(url);
                outcome.took = GetTickCount64() - start;
            });
        }
    }
    for (std::thread& thread : threads) thread.join();
    for (const Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.text, L"") << outcome.name;
        EXPECT_LT(outcome.took, outcome.limit) << outcome.name;
    }
}

TEST(HttpGetText, ThreadsFetchAtTheSameTime) {
    std::vector<std::wstring> texts(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::wstring url = Url("/bytes" + TestPath(std::to_string(i)) + "?n=" + std::to_string(3000 + i));
        threads.emplace_back([&texts, i, url] { texts[i] = HttpGetText(url, true, false); });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(SameText(texts[i], Wide(Pattern(3000 + i)))) << i;
}

TEST(GetStringFromUrl, KeepsTheBodyFromItsFirstOpeningToItsLastClosingBrace) {
    struct Case {
        const char* body;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"no object here", L""},
        {"xx{\"a\":1}yy}zz", L"{\"a\":1}yy}"},
        {"}{", L""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = TestPath(std::to_string(n++));
        Script(path, {BodyReply(c.body)});
        EXPECT_EQ(GetStringFromUrl(Url(path), 20000, true), c.text) << c.body;
    }
}

TEST(GetStringFromUrl, JoinsTheChunksOfAChunkedReply) {
    const std::string path = "/bytes" + TestPath("chunked") + "?n=10000&json=1&chunked=1000";
    const std::string body = "{" + Pattern(10000).substr(1, 9998) + "}";
    EXPECT_TRUE(SameText(GetStringFromUrl(Url(path), 20000, true), Wide(body)));
}

TEST(GetStringFromUrl, FailsAChunkedReplyWhoseSizeWouldWrap) {
    // 59 bytes: the chunk size is near 2^32, so start + size + 2 once wrapped
    // and the parser went back and appended for ever.
    const std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffff4\r\n{}";
    ASSERT_EQ(reply.size(), 59u);
    const std::string path = TestPath("wrap");
    Script(path, {RawReply(reply)});
    EXPECT_EQ(GetStringFromUrl(Url(path), 20000, true), L"");
    EXPECT_EQ(Requests(path).size(), 1u);
}

TEST(GetStringFromUrl, SendsNothingForAnHttpsUrl) {
    const std::string path = TestPath("secure");
    Script(path, {BodyReply("{}")});
    std::wstring url = Url(path);
    url.replace(0, 4, L"https");
    EXPECT_EQ(GetStringFromUrl(url, 20000, true), L"");
    EXPECT_TRUE(Requests(path).empty());
}

}  // namespace
