// GET requests against the test server: URLs, parameters, headers, ports,
// handles, and the failures on the way.
#include "HttpTestSupport.h"

#include "core/base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using httptest::CatchA;
using httptest::CatchW;
using httptest::RawRequest;
using httptest::RequestHeader;
using httptest::UniquePath;

// The request line of a raw request.
std::string RequestLine(const std::string& raw) { return raw.substr(0, raw.find("\r\n")); }

// Added parameters follow the URL's own query after &, with a before b even though b was added
// first. The space in the value becomes +, and the fragment #f is not sent.
TEST(RequestGet, ParametersFollowTheQueryAndDropTheFragment) {
    const std::string path = UniquePath("get");
    Pelno::CHttpClientW client;
    client.AddParam(L"b", L"x y");
    client.AddParam(L"a", L"1");
    auto response = client.RequestGet(httptest::UrlW(path + "?q=1#f").c_str(), FALSE);
    EXPECT_EQ(response->GetStatus(), 200u);
    EXPECT_EQ(RequestLine(RawRequest(path)), "GET " + path + "?q=1&a=1&b=x+y HTTP/1.1");
}

// In UTF-8 mode the Chinese name and é are sent as UTF-8 escapes. With 1252 the name, which 1252
// cannot hold, becomes %3F, and é becomes %E9. The raw flags send "a%20b" exactly as given.
TEST(RequestGet, WideTwinSendsUtf8OrCodePageParametersAndHeaders) {
    const struct {
        BOOL utf8;
        const char* query;
    } cases[] = {
        {TRUE, "?raw=a%20b&%E5%90%8D=%C3%A9t%C3%A9+%26"},
        {FALSE, "?raw=a%20b&%3F=%E9t%E9+%26"},
    };
    for (const auto& c : cases) {
        const std::string path = UniquePath(c.utf8 ? "utf8" : "ansi");
        Pelno::CHttpClientW client;
        client.SetUseUtf8(c.utf8);
        client.SetAnsiCodePage(1252);
        client.AddParam(L"\u540d", L"\u00e9t\u00e9 &");
        client.AddParam(L"raw", L"a%20b", Pelno::kParamRawName | Pelno::kParamRawValue);
        client.AddHeader(L"X-Token", L"t\u00e9");
        client.AddHeader(L"x-token", L"second");
        // Passing TRUE as the last argument sends no Cache-Control header, while FALSE in the
        // other tests adds "no-cache".
        client.RequestGet(httptest::UrlW(path).c_str(), TRUE);
        const std::string raw = RawRequest(path);
        EXPECT_EQ(RequestLine(raw), "GET " + path + c.query + " HTTP/1.1");
        // Header values go out as code-page bytes in both modes. Two names differing only in case
        // are both sent, not merged.
        EXPECT_NE(raw.find("\r\nX-Token: t\xE9\r\n"), std::string::npos) << raw;
        EXPECT_NE(raw.find("\r\nx-token: second\r\n"), std::string::npos) << raw;
        EXPECT_NE(raw.find("\r\nUser-Agent: Pelno HTTP Client Class\r\n"), std::string::npos) << raw;
        EXPECT_EQ(raw.find("Cache-Control"), std::string::npos) << raw;
    }
}

// The narrow parameter byte is read as 1252 text: it is sent as %E9, and with UTF-8 turned on the
// same byte is re-encoded as %C3%A9.
TEST(RequestGet, NarrowTwinWithoutCacheAndOwnUserAgent) {
    const std::string path = UniquePath("narrow");
    Pelno::CHttpClientA client;
    client.SetUserAgent("Agent/1.0");
    client.AddParam("k", "\xE9");
    client.SetAnsiCodePage(1252);
    client.RequestGet(httptest::UrlA(path).c_str(), FALSE);
    EXPECT_EQ(RequestLine(RawRequest(path)), "GET " + path + "?k=%E9 HTTP/1.1");
    EXPECT_EQ(RequestHeader(path, "User-Agent"), "Agent/1.0") << RawRequest(path);
    EXPECT_EQ(RequestHeader(path, "Cache-Control"), "no-cache");

    const std::string utf8Path = UniquePath("narrow-utf8");
    client.SetUseUtf8(TRUE);
    client.RequestGet(httptest::UrlA(utf8Path).c_str(), FALSE);
    EXPECT_EQ(RequestLine(RawRequest(utf8Path)), "GET " + utf8Path + "?k=%C3%A9 HTTP/1.1");
}

TEST(RequestGet, UrlsWithoutParametersGoUnchanged) {
    const std::string path = UniquePath("plain");
    Pelno::CHttpClientA client;
    EXPECT_EQ(client.MakeGetUrl("http://h:1/p?x=1#f"), "http://h:1/p?x=1#f");
    client.AddParam("a", "1");
    EXPECT_EQ(client.MakeGetUrl("http://h:8080"), "http://h:8080/?a=1");
    EXPECT_EQ(client.MakeGetUrlLen("http://h:8080"), 18u);
    client.ClearParam();
    // Escapes already in the URL, such as %41, are sent as they are, and no parameters are added
    // after ClearParam.
    client.RequestGet(httptest::UrlA(path + "?x=%41").c_str(), TRUE);
    EXPECT_EQ(RequestLine(RawRequest(path)), "GET " + path + "?x=%41 HTTP/1.1");
}

// The fragment is dropped from the request line of both GET and POST.
TEST(RequestGet, FragmentsStayWithTheClient) {
    const std::string path = UniquePath("fragment");
    Pelno::CHttpClientA client;
    client.RequestGet(httptest::UrlA(path + "?a=1#part").c_str(), FALSE);
    EXPECT_EQ(RequestLine(RawRequest(path)), "GET " + path + "?a=1 HTTP/1.1");
    const std::string post = UniquePath("fragment-post");
    client.RequestPost(httptest::UrlA(post + "#part").c_str(), FALSE);
    EXPECT_EQ(RequestLine(RawRequest(post)), "POST " + post + " HTTP/1.1");
}

TEST(RequestGet, ExFormsPassFlagsAndReferer) {
    const std::string path = UniquePath("ex");
    Pelno::CHttpClientW client;
    // RequestGetEx passes WinInet flags and a referer. INTERNET_FLAG_PRAGMA_NOCACHE shows up at
    // the server as Cache-Control: no-cache.
    auto response = client.RequestGetEx(httptest::UrlW(path).c_str(), INTERNET_FLAG_PRAGMA_NOCACHE,
                                        L"http://referrer.invalid/page", nullptr, nullptr);
    EXPECT_EQ(response->GetStatus(), 200u);
    EXPECT_EQ(RequestHeader(path, "Referer"), "http://referrer.invalid/page");
    EXPECT_EQ(RequestHeader(path, "Cache-Control"), "no-cache");
}

// A request to the root cannot carry a unique path, so it is found among all recorded requests by
// its unique X-Unique header value. Exactly one match must have target "/".
TEST(RequestGet, UrlWithoutPathRequestsTheRoot) {
    const std::string before = testing_support::FixtureCall("httpclient", "GET", "/__requests");
    Pelno::CHttpClientW client;
    client.AddHeader(L"X-Unique", testing_support::FromUtf8(UniquePath("root")).c_str());
    auto response = client.RequestGet(httptest::UrlW("").c_str(), FALSE);
    EXPECT_EQ(response->GetStatus(), 200u);
    Json::Value all;
    Json::Reader().parse(testing_support::FixtureCall("httpclient", "GET", "/__requests"), all);
    int found = 0;
    for (const auto& request : all) {
        for (const auto& header : request["headers"]) {
            if (header[1].asString() == UniquePath("root")) {
                EXPECT_EQ(request["target"].asString(), "/");
                ++found;
            }
        }
    }
    EXPECT_EQ(found, 1);
}

// A port that does not parse or exceeds 65535, or user info in the URL, gives 107. A missing host
// or scheme gives 103. Both errors carry last error 0.
TEST(RequestGet, BadUrlsThrowTheirCodes) {
    const struct {
        const char* url;
        DWORD code;
    } cases[] = {
        {"http://127.0.0.1:123456/p", 107},
        {"http://127.0.0.1:80a/p", 107},
        {"http://127.0.0.1:65536/p", 107},
        {"http://user:pw@127.0.0.1/p", 107},
        {"http:///p", 103},
        {"/just/a/path", 103},
    };
    for (const auto& c : cases) {
        const auto e = CatchA([&] { Pelno::CHttpClientA().RequestGet(c.url, FALSE); });
        EXPECT_EQ(e.ErrorCode(), c.code) << c.url;
        EXPECT_EQ(e.LastError(), 0u) << c.url;
    }
}

TEST(RequestGet, RefusedConnectionIsASendFailureWithLastError) {
    // Nothing listens on port 1 of the loopback interface.
    const auto e = CatchW([] { Pelno::CHttpClientW().RequestGet(L"http://127.0.0.1:1/x", FALSE); });
    // A failed connection is reported as code 406, and LastError keeps WinInet's own error.
    EXPECT_EQ(e.ErrorCode(), 406u);
    EXPECT_STREQ(e.GetErrorMessage(), L"::HttpSendRequest failed.");
    EXPECT_EQ(e.LastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

// Handles passed in by the caller stay open after each request, so one session and one connection
// serve both paths. The server must record each path exactly once.
TEST(RequestGet, CallerHandlesStayOpen) {
    core::UniqueInternet session(InternetOpenW(L"caller", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    ASSERT_TRUE(session);
    Pelno::CHttpClientW client;
    core::UniqueInternet connection =
        client.OpenConnection(session.get(), httptest::UrlW("/").c_str(), nullptr, nullptr);
    for (const char* name : {"first", "second"}) {
        const std::string path = UniquePath(name);
        auto response = client.RequestGet(session.get(), connection.get(), httptest::UrlW(path).c_str(), FALSE);
        EXPECT_EQ(response->GetStatus(), 200u);
        EXPECT_EQ(httptest::ReadAll(*response), "1");
        response.reset();
        EXPECT_EQ(httptest::Recorded(path).size(), 1u);
    }
    const std::string path = UniquePath("session-only");
    EXPECT_EQ(client.RequestGet(session.get(), httptest::UrlW(path).c_str(), TRUE)->GetStatus(), 200u);
}

TEST(ClientSettings, SessionGoesThroughTheConfiguredProxy) {
    const std::string url = "http://proxied.invalid" + UniquePath("proxied");
    const std::wstring proxy = httptest::UrlW("").substr(7);  // "127.0.0.1:port"
    Pelno::CHttpClientA client;
    client.SetInternet("Proxied/1", INTERNET_OPEN_TYPE_PROXY, Pelno::CHttpToolW::Unicode2Ansi(proxy.c_str(), 0).c_str(),
                       "", 0);
    client.SetProxyAccount("user", "secret");
    // The .invalid host never resolves, so a status of 200 means the request went through the test
    // server acting as the proxy.
    EXPECT_EQ(client.RequestGet(url.c_str(), FALSE)->GetStatus(), 200u);
    // A proxy gets the absolute URL (WinInet may spell out the default port).
    Json::Value all;
    Json::Reader().parse(testing_support::FixtureCall("httpclient", "GET", "/__requests"), all);
    int found = 0;
    for (const auto& request : all) {
        const std::string target = request["target"].asString();
        if (target.find(UniquePath("proxied")) == std::string::npos) continue;
        ++found;
        // A request through a proxy names the absolute URL as its target, not just the path.
        EXPECT_EQ(target.rfind("http://proxied.invalid", 0), 0u) << target;
        EXPECT_NE(Base64Decode(request["raw"].asString()).find("\r\nUser-Agent: Proxied/1\r\n"), std::string::npos);
    }
    EXPECT_EQ(found, 1);
}

// Each setter checks its arguments and throws with the CHttpClientT method name. Setting the proxy
// account to two nulls clears it back to empty.
TEST(ClientSettings, CheckedAndRemembered) {
    Pelno::CHttpClientW client;
    EXPECT_STREQ(CatchW([&] { client.AddHeader(L"X", L""); }).GetErrorMessage(),
                 L"CHttpClientT::AddHeader: szValue can not be an empty string.");
    EXPECT_STREQ(CatchW([&] { client.SetHeader(nullptr, L"v", 0); }).GetErrorMessage(),
                 L"CHttpClientT::SetHeader: szName can not be NULL.");
    EXPECT_STREQ(CatchW([&] { client.SetAnsiCodePage(CP_UTF7); }).GetErrorMessage(),
                 L"CHttpClientT::SetAnsiCodePage: CP_UTF8 and CP_UTF7 can not be used for the nAnsiCodePage "
                 L"parameter.");
    EXPECT_STREQ(CatchW([&] { client.SetProxyAccount(L"", L"p"); }).GetErrorMessage(),
                 L"CHttpClientT::SetProxyAccount: szUserName can not be an empty string.");
    EXPECT_STREQ(CatchW([&] { client.SetProxyAccount(L"u", nullptr); }).GetErrorMessage(),
                 L"CHttpClientT::SetProxyAccount: szPassword can not be NULL.");
    EXPECT_STREQ(client.GetProxyUserName(), L"");
    client.SetProxyAccount(L"u", L"p");
    EXPECT_STREQ(client.GetProxyPassword(), L"p");
    client.SetProxyAccount(nullptr, nullptr);
    EXPECT_STREQ(client.GetProxyUserName(), L"");

    client.SetInternet(L"agent", INTERNET_OPEN_TYPE_DIRECT, L"proxy:1", L"<local>", 0);
    EXPECT_STREQ(client.GetUserAgent(), L"agent");
    EXPECT_STREQ(client.GetProxyBypass(), L"<local>");
    // Each setter returns the previous value: DIRECT from SetInternet, UTF-8 off, code page 0 and
    // strict file check on.
    EXPECT_EQ(client.SetAccessType(INTERNET_OPEN_TYPE_PRECONFIG), static_cast<DWORD>(INTERNET_OPEN_TYPE_DIRECT));
    EXPECT_EQ(client.SetUseUtf8(TRUE), FALSE);
    EXPECT_EQ(client.SetAnsiCodePage(936), 0u);
    EXPECT_EQ(client.SetStrictFileCheck(FALSE), TRUE);
    // A null user agent restores the default agent string.
    client.SetUserAgent(nullptr);
    EXPECT_STREQ(client.GetUserAgent(), L"Pelno HTTP Client Class");
}

}  // namespace
