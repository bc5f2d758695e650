// How views of the real engine behave across loads: navigation decisions,
// POST and reload, history, cookies, proxies, the script bridge, zoom and
// scrolling, and the test entries that stand for what a page would do.
#include "EngineTestSupport.h"
#include "TestSupport.h"
#include "TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace engine_test;
using transport_test::Requests;
using transport_test::Script;
using transport_test::TestPath;
using transport_test::Url;

namespace {

// A fixture for tests that use EngineTest's host as it is.
class EngineBehaviour : public EngineTest {};

// Wraps transport_test::BodyReply with an explicit content type, UTF-8 HTML by default, for use
// with Script.
Json::Value PageReply(const std::string& body, const std::string& contentType = "text/html; charset=utf-8") {
    Json::Value reply = transport_test::BodyReply(body);
    reply["content_type"] = contentType;
    return reply;
}

// Recorded headers are name and value pairs. Names compare case-insensitively, the first match
// wins, and "(none)" marks an absent header so that tests can compare it like a value.
std::string HeaderOf(const Json::Value& request, const std::string& name) {
    for (const Json::Value& header : request["headers"]) {
        if (_stricmp(header[0].asCString(), name.c_str()) == 0) return header[1].asString();
    }
    return "(none)";
}

// Takes the port after the last colon of the transport fixture's URL. An empty URL has no colon,
// so npos + 1 wraps to 0 and this returns 0.
int TransportPort() {
    const std::wstring base = testing_support::FixtureUrl("transport");
    return _wtoi(base.c_str() + base.rfind(L':') + 1);
}

// Only WKE_SETTING_PROXY is set in mask. strncpy copies at most one byte less than the buffer, and
// the zeroed struct supplies the terminator.
wkeSettings ProxySettings(wkeProxyType type, const char* host, int port) {
    wkeSettings settings{};
    settings.mask = WKE_SETTING_PROXY;
    settings.proxy.type = type;
    std::strncpy(settings.proxy.hostname, host, sizeof settings.proxy.hostname - 1);
    settings.proxy.port = static_cast<unsigned short>(port);
    return settings;
}

TEST_F(EngineBehaviour, ARefusedNavigationSendsNoRequest) {
    const std::string refused = TestPath("refused");
    const std::string allowed = TestPath("allowed");
    RecordedView view(host);
    // Refuses only the first URL; the second load must pass.
    view.onNavigation = [&](wkeNavigationType, const std::wstring& url) { return url != Url(refused); };
    view.Load(Url(refused));
    ASSERT_TRUE(view.LoadAndWait(Url(allowed)));
    // The refused URL still shows up first, as a navigation event.
    EXPECT_EQ(view.events.front(), L"navigation:5," + Url(refused));
    // Exactly one finish, the allowed load's: the refused load produced neither a finish nor a url
    // event.
    EXPECT_EQ(view.Count(L"finish:"), 1u);
    EXPECT_EQ(view.Count(L"url:" + Url(refused)), 0u);
    EXPECT_TRUE(Requests(refused).empty());
    EXPECT_EQ(Requests(allowed).size(), 1u);
}

TEST_F(EngineBehaviour, ASecondLoadEndsTheFirstWithCanceled) {
    const std::string first = TestPath("first");
    const std::string second = TestPath("second");
    Json::Value stall;
    // Holds the first reply back so that it is still pending when the second Load starts.
    stall["stall"] = 5;
    Script(first, {stall});
    Script(second, {PageReply("<title>Second</title>")});
    RecordedView view(host);
    view.Load(Url(first));
    view.Load(Url(second));
    ASSERT_TRUE(view.WaitForFinishes(2));
    // The first load ends with result 2, before any of the second load's page events, and the
    // second load finishes with 0.
    EXPECT_EQ(view.events, (std::vector<std::wstring>{
                               L"navigation:5," + Url(first),
                               L"navigation:5," + Url(second),
                               L"finish:" + Url(first) + L",2,-",
                               L"url:" + Url(second),
                               L"title:Second",
                               L"ready",
                               L"finish:" + Url(second) + L",0,-",
                           }));
}

TEST_F(EngineBehaviour, APostSendsItsBytesAsAFormAndAReloadRepeatsIt) {
    const std::string path = "/echo" + TestPath("post");
    // The explicit length keeps the embedded zero byte and the high bytes: 16 text bytes plus 3
    // gives 19.
    const std::string body("a=1&b=%20&bytes=\x00\xFF\x7F", 19);
    RecordedView view(host);
    DuiLib::wkePostURLW(view.get(), Url(path).c_str(), body.data(), static_cast<int>(body.size()));
    ASSERT_TRUE(view.WaitForFinishes(1));
    // The reload must send the same POST again, so the fixture records two identical requests.
    DuiLib::wkeReload(view.get());
    ASSERT_TRUE(view.WaitForFinishes(2));
    // Of the two loads, exactly one is reported as a type 3 navigation to the posted URL.
    EXPECT_EQ(view.Count(L"navigation:3," + Url(path)), 1u);
    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 2u);
    for (const Json::Value& request : requests) {
        EXPECT_EQ(request["method"].asString(), "POST");
        EXPECT_EQ(transport_test::BodyOf(request), body);
        EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/x-www-form-urlencoded");
    }

    // Only the first `length` bytes go, and none for a length below 0.
    const std::string cut = "/echo" + TestPath("cut");
    // Length 3 sends only "abc".
    DuiLib::wkePostURLW(view.get(), Url(cut).c_str(), "abcdef", 3);
    ASSERT_TRUE(view.WaitForFinishes(3));
    // A negative length still sends a POST, with an empty body.
    DuiLib::wkePostURLW(view.get(), Url(cut).c_str(), "abcdef", -5);
    ASSERT_TRUE(view.WaitForFinishes(4));
    const std::vector<Json::Value> cuts = Requests(cut);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(transport_test::BodyOf(cuts[0]), "abc");
    EXPECT_EQ(transport_test::BodyOf(cuts[1]), "");
    EXPECT_EQ(cuts[1]["method"].asString(), "POST");
}

TEST_F(EngineBehaviour, BackAndForwardWalkTheHistoryAndANewPageDropsTheEntriesAhead) {
    const std::wstring a = Url(TestPath("a")), b = Url(TestPath("b")), c = Url(TestPath("c")), d = Url(TestPath("d"));
    RecordedView view(host);
    // A fresh view has nothing to go back to, and after one page there is still nothing behind it.
    EXPECT_FALSE(DuiLib::wkeGoBack(view.get()));  // no history yet
    ASSERT_TRUE(view.LoadAndWait(a));
    EXPECT_FALSE(DuiLib::wkeGoBack(view.get()));
    ASSERT_TRUE(view.LoadAndWait(b));
    ASSERT_TRUE(view.LoadAndWait(c));
    // c is the newest entry, so there is nothing ahead of it.
    EXPECT_FALSE(DuiLib::wkeGoForward(view.get()));

    // Goes one way, waits for the page, and tells which page it was.
    const auto go = [&](bool (*move)(wkeWebView)) -> std::wstring {
        // The events after mark belong to this move. The first of them names the page it reached,
        // or the move reports why it stopped.
        const size_t mark = view.events.size();
        if (!move(view.get())) return L"(refused)";
        // Waits for one finish more than has been counted so far, which is the move's own load.
        if (!view.WaitForFinishes(view.Count(L"finish:") + 1)) return L"(no finish)";
        const std::vector<std::wstring> events = view.EventsFrom(mark);
        return events.empty() ? L"(nothing)" : events.front();
    };
    // Captureless lambdas convert to the plain function pointers that go takes.
    const auto back = [](wkeWebView v) { return DuiLib::wkeGoBack(v); };
    const auto forward = [](wkeWebView v) { return DuiLib::wkeGoForward(v); };
    // History moves report their navigation with type 2, where fresh loads show 5.
    EXPECT_EQ(go(back), L"navigation:2," + b);
    EXPECT_EQ(go(back), L"navigation:2," + a);
    EXPECT_EQ(go(back), L"(refused)");
    EXPECT_EQ(go(forward), L"navigation:2," + b);
    // Loading d while standing on b drops c, so forward from d is refused.
    ASSERT_TRUE(view.LoadAndWait(d));
    EXPECT_EQ(go(forward), L"(refused)");  // c was dropped
    EXPECT_EQ(go(back), L"navigation:2," + b);
    EXPECT_EQ(go(forward), L"navigation:2," + d);
}

TEST_F(EngineBehaviour, CookiesComeBackInTheViewInViewsOnTheSameFolderAndAfterRecreation) {
    Json::Value setter = PageReply("<title>Set</title>");
    // Each header is a name and value pair appended to the reply's header list.
    setter["headers"] = Json::arrayValue;
    Json::Value header(Json::arrayValue);
    header.append("Set-Cookie");
    header.append("sid=abc123; Path=/");
    setter["headers"].append(header);
    const std::string set = TestPath("set");
    const std::string setInMemory = TestPath("set-memory");
    Script(set, {setter});
    Script(setInMemory, {setter});
    // Gives the Cookie header of the single request to path. Any other request count shows as, for
    // example, "(2 requests)", so a wrong count is visible in the failure.
    const auto cookieOf = [](const std::string& path) {
        const std::vector<Json::Value> requests = Requests(path);
        return requests.size() == 1 ? HeaderOf(requests[0], "Cookie") : "(" + std::to_string(requests.size()) + " requests)";
    };
    // One folder is shared by the first, second and recreated views.
    testing_support::TempFolder jar;

    auto first = std::make_unique<RecordedView>(host);
    DuiLib::wkeSetCookieJarPath(first->get(), jar.path().c_str());
    ASSERT_TRUE(first->LoadAndWait(Url(set)));
    ASSERT_TRUE(first->LoadAndWait(Url(TestPath("next"))));
    EXPECT_EQ(cookieOf(TestPath("next")), "sid=abc123");

    RecordedView second(host);
    // A second live view on the same folder gets the cookie the first one stored.
    DuiLib::wkeSetCookieJarPath(second.get(), jar.path().c_str());
    ASSERT_TRUE(second.LoadAndWait(Url(TestPath("second-view"))));
    EXPECT_EQ(cookieOf(TestPath("second-view")), "sid=abc123");

    // With the first view gone, the recreated view can only get the cookie from the folder.
    first.reset();
    RecordedView again(host);
    DuiLib::wkeSetCookieJarPath(again.get(), jar.path().c_str());
    ASSERT_TRUE(again.LoadAndWait(Url(TestPath("recreated"))));
    EXPECT_EQ(cookieOf(TestPath("recreated")), "sid=abc123");

    // Without a folder: the view's own cookies, in memory, and no one else's.
    RecordedView memory(host);
    // A view with no folder starts with no cookies, even though other views hold sid.
    ASSERT_TRUE(memory.LoadAndWait(Url(TestPath("no-folder"))));
    EXPECT_EQ(cookieOf(TestPath("no-folder")), "(none)");
    ASSERT_TRUE(memory.LoadAndWait(Url(setInMemory)));
    ASSERT_TRUE(memory.LoadAndWait(Url(TestPath("memory-next"))));
    EXPECT_EQ(cookieOf(TestPath("memory-next")), "sid=abc123");
    // A second view without a folder does not see the memory view's cookie.
    RecordedView stranger(host);
    ASSERT_TRUE(stranger.LoadAndWait(Url(TestPath("stranger"))));
    EXPECT_EQ(cookieOf(TestPath("stranger")), "(none)");
}

// A page that sets a session cookie for each name.
Json::Value CookieSetter(const std::vector<std::string>& names) {
    // Each name gets value 1 and path /, with no expiry, which makes it a session cookie.
    Json::Value setter = PageReply("<title>Set</title>");
    setter["headers"] = Json::arrayValue;
    for (const std::string& name : names) {
        Json::Value header(Json::arrayValue);
        header.append("Set-Cookie");
        header.append(name + "=1; Path=/");
        setter["headers"].append(header);
    }
    return setter;
}

// "<prefix><first>" to "<prefix><last>".
std::vector<std::string> Names(const std::string& prefix, int first, int last) {
    // Inclusive at both ends: ("c", 10, 12) gives c10, c11 and c12.
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

std::vector<std::string> Joined(std::vector<std::string> names, const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// The names of a Cookie header, sorted (libcurl orders them its own way).
std::vector<std::string> SentNames(const std::string& header) {
    // Splits on "; " and keeps the text before each '='. For example, "b=1; a=2" gives {"a", "b"}.
    // An absent header, "(none)", has no '=' and comes back whole, as {"(none)"}.
    std::vector<std::string> names;
    for (size_t start = 0; start < header.size();) {
        size_t end = header.find("; ", start);
        if (end == std::string::npos) end = header.size();
        names.push_back(header.substr(start, header.find('=', start) - start));
        start = end + 2;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// A session cookie line of the cookie file.
std::string CookieLine(const std::string& host, const std::string& name) {
    // Tab-separated cookie-file fields: domain, subdomain flag, path, secure flag, expiry 0, name
    // and value.
    return host + "\tFALSE\t/\tFALSE\t0\t" + name + "\t1\n";
}

// The names of the cookie lines of a file, in file order.
std::vector<std::string> FileNames(const std::string& text) {
    // Skips blank lines and lines starting with '#'. It then finds the fifth tab (the search
    // begins at index 1); the name is the field after it. Lines with fewer than five tabs are
    // skipped.
    std::vector<std::string> names;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t field = 0;
        for (int i = 0; i < 5 && field != std::string::npos; ++i) field = line.find('\t', field + 1);
        if (field == std::string::npos) continue;
        const size_t name = field + 1;
        names.push_back(line.substr(name, line.find('\t', name) - name));
    }
    return names;
}

// A cookie file the jar finds, what the next load sends of it, and what the
// file holds after that load, whose page sets "fresh".
struct JarCase {
    const char* name;
    // Builds the file's text only when the test runs, not when the table is made.
    std::function<std::string()> file;
    // Compared after sorting, since the send order is not fixed.
    std::vector<std::string> sent;
    // Compared in file order.
    std::vector<std::string> kept;
};

// Lets GoogleTest print a case by its name instead of its bytes.
void PrintTo(const JarCase& c, std::ostream* os) { *os << c.name; }

const JarCase kJarCases[] = {
    // Read as empty, the next write kept only that load's cookies.
    {"FileOverFourMegabytesKeepsItsLastLines",
     [] {
         // Each padding line is 1003 bytes and is added until the text exceeds 4194304 bytes, with
         // oldest before the padding and newest after it. Only newest is sent, and oldest is gone
         // from the rewritten file.
         std::string text = CookieLine("127.0.0.1", "oldest");
         const std::string padding = "# " + std::string(1000, 'x') + "\n";
         while (text.size() <= 4 * 1024 * 1024) text += padding;
         return text + CookieLine("127.0.0.1", "newest");
     },
     {"newest"}, {"newest", "fresh"}},
    {"SixtyOfOneHostKeepTheNewestFifty",
     [] {
         std::string text;
         // Sixty cookies c0 to c59 for one host. The load sends the last 50 (c10 to c59), and once
         // fresh is added the file keeps c11 to c59 plus fresh, again 50.
         for (const std::string& name : Names("c", 0, 59)) text += CookieLine("127.0.0.1", name);
         return text;
     },
     Names("c", 10, 59), Joined(Names("c", 11, 59), {"fresh"})},
    {"SixHundredHostsKeepTheNewestFiveHundred",
     [] {
         std::string text;
         // Six hundred other hosts plus 127.0.0.1. Only mine matches the request's host. The file
         // keeps h102 to h599 (498), then mine and fresh: 500 in all.
         for (int i = 0; i < 600; ++i) text += CookieLine("h" + std::to_string(i) + ".invalid", "h" + std::to_string(i));
         return text + CookieLine("127.0.0.1", "mine");
     },
     {"mine"}, Joined(Names("h", 102, 599), {"mine", "fresh"})},
};

class CookieJarFile : public EngineTest, public testing::WithParamInterface<JarCase> {};

// The jar looks for node_cookies.txt in its folder. The file is written before the view is given
// that folder.
TEST_P(CookieJarFile, KeepsTheNewestCookiesWithinItsLimits) {
    const JarCase& c = GetParam();
    testing_support::TempFolder jar;
    const std::wstring file = jar.file(L"node_cookies.txt");
    ASSERT_TRUE(testing_support::WriteFileBytes(file, c.file()));
    Script(TestPath("set"), {CookieSetter({"fresh"})});
    RecordedView view(host);
    DuiLib::wkeSetCookieJarPath(view.get(), jar.path().c_str());
    ASSERT_TRUE(view.LoadAndWait(Url(TestPath("set"))));
    const std::vector<Json::Value> requests = Requests(TestPath("set"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(SentNames(HeaderOf(requests[0], "Cookie")), Sorted(c.sent));
    EXPECT_EQ(FileNames(testing_support::ReadFileBytes(file)), c.kept);
}

// Names each instance after its case, for example
// Limits/CookieJarFile.KeepsTheNewestCookiesWithinItsLimits/SixtyOfOneHostKeepTheNewestFifty.
INSTANTIATE_TEST_SUITE_P(Limits, CookieJarFile, testing::ValuesIn(kJarCases),
                         [](const testing::TestParamInfo<JarCase>& info) { return std::string(info.param.name); });

// Two pages set 50 cookies each on one host. The next request carries only b0 to b49, so the 50
// older a cookies were dropped.
TEST_F(EngineBehaviour, CookiesInMemoryKeepTheNewestFiftyOfAHost) {
    Script(TestPath("first"), {CookieSetter(Names("a", 0, 49))});
    Script(TestPath("second"), {CookieSetter(Names("b", 0, 49))});
    RecordedView view(host);
    ASSERT_TRUE(view.LoadAndWait(Url(TestPath("first"))));
    ASSERT_TRUE(view.LoadAndWait(Url(TestPath("second"))));
    ASSERT_TRUE(view.LoadAndWait(Url(TestPath("next"))));
    const std::vector<Json::Value> requests = Requests(TestPath("next"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(SentNames(HeaderOf(requests[0], "Cookie")), Sorted(Names("b", 0, 49)));
}

TEST_F(EngineBehaviour, AnHttpProxyGetsTheRequestInAbsoluteForm) {
    // wkeInitializeEx applies its settings as wkeConfigure does; null changes nothing.
    const wkeSettings proxy = ProxySettings(WKE_PROXY_HTTP, "127.0.0.1", TransportPort());
    ASSERT_TRUE(DuiLib::wkeInitializeEx(&proxy));
    DuiLib::wkeConfigure(nullptr);
    const std::string path = TestPath("proxied");
    // The .invalid name never resolves, so the load can only succeed through the proxy.
    const std::string url = "http://proxied.invalid" + path;
    RecordedView view(host);
    ASSERT_TRUE(view.LoadAndWait(Widen(url)));
    EXPECT_EQ(view.events.back(), L"finish:" + Widen(url) + L",0,-");
    const Json::Value requests =
        testing_support::FixtureRequests("transport", [&](const std::string& target) { return target == url; });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(HeaderOf(requests[0], "Host"), "proxied.invalid");
}

TEST_F(EngineBehaviour, NoProxyGoesDirectWhateverTheEnvironmentSays) {
    const std::wstring nowhere = transport_test::RefusedUrl("");
    // Both variables point at a port that refuses connections, so any use of them would make the
    // load fail.
    ASSERT_TRUE(SetEnvironmentVariableW(L"http_proxy", nowhere.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"all_proxy", nowhere.c_str()));
    const int refusedPort = _wtoi(nowhere.c_str() + nowhere.rfind(L':') + 1);
    const wkeSettings through = ProxySettings(WKE_PROXY_HTTP, "127.0.0.1", refusedPort);
    // A proxy is configured first, so WKE_PROXY_NONE must also clear an earlier setting.
    DuiLib::wkeConfigure(&through);
    const wkeSettings none = ProxySettings(WKE_PROXY_NONE, "", 0);
    DuiLib::wkeConfigure(&none);
    const std::string path = TestPath("direct");
    RecordedView view(host);
    ASSERT_TRUE(view.LoadAndWait(Url(path)));
    EXPECT_EQ(view.events.back(), L"finish:" + Url(path) + L",0,-");
    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 1u);
    // A direct request carries the path alone as its target.
    EXPECT_EQ(requests[0]["target"].asString(), path);
}

// The fixture's plain port closes a TLS hello at once: an https load fails
// with a reason instead of hanging.
TEST_F(EngineBehaviour, HttpsToAPlainPortFailsWithAReason) {
    std::wstring url = Url(TestPath("tls"));
    // Turns "http" into "https" but keeps the fixture's plain port.
    url.replace(0, 4, L"https");
    RecordedView view(host);
    ASSERT_TRUE(view.LoadAndWait(url));
    // Just two events: no url, title or ready was reported.
    ASSERT_EQ(view.events.size(), 2u);
    // The finish carries result 1, and the text after the last comma is a non-empty reason.
    EXPECT_EQ(view.events.back().rfind(L"finish:" + url + L",1,", 0), 0u) << testing_support::ToUtf8(view.events.back());
    EXPECT_GT(view.events.back().size(), (L"finish:" + url + L",1,").size());
}

TEST_F(EngineBehaviour, NativeCallElementsMakeScriptCallsInDocumentOrder) {
    const std::string path = TestPath("calls");
    // Covers entities in attributes, a meta inside a comment, upper-case names with single quotes,
    // a meta with no data-method and unquoted attributes. Only the three metas with a method make
    // calls.
    Script(path, {PageReply("<html><head><title>Calls</title>"
                            "<meta name=\"native-call\" data-method=\"first &amp; &quot;one&quot;\" "
                            "data-content=\"&lt;a&gt;\"></head><body><p>text</p>"
                            "<!-- <meta name=\"native-call\" data-method=\"in a comment\"> -->"
                            "<META NAME='Native-Call' data-method='second' data-content='two'>"
                            "<meta name=\"native-call\" data-content=\"no method\">"
                            "<meta name=native-call data-method=third>"
                            "</body></html>")});
    RecordedView view(host);
    int calls = 0;
    // The answers are numbered, so the last answer, "answer 3", shows that three calls were made.
    view.onJsCall = [&](const std::wstring&, const std::wstring&) { return L"answer " + std::to_wstring(++calls); };
    ASSERT_TRUE(view.LoadAndWait(Url(path)));
    EXPECT_EQ(view.events, (std::vector<std::wstring>{
                               L"navigation:5," + Url(path),
                               L"url:" + Url(path),
                               L"title:Calls",
                               L"ready",
                               L"js:first & \"one\"|<a>",
                               L"js:second|two",
                               L"js:third|",
                               L"finish:" + Url(path) + L",0,-",
                           }));
    EXPECT_EQ(view.ScriptAnswer(), L"answer 3");
    // Only the body text is laid out; the meta elements add no lines.
    EXPECT_EQ(view.Lines(), std::vector<std::wstring>{L"text"});
}

// A page may not flood the program: of its 100 calls the first 16 arrive.
TEST_F(EngineBehaviour, APageMakesAtMostSixteenScriptCalls) {
    const std::string path = TestPath("flood");
    std::string body = "<title>Flood</title>";
    // One hundred separate metas, call0 to call99, each with a method and no content.
    for (int i = 0; i < 100; ++i) body += "<meta name=\"native-call\" data-method=\"call" + std::to_string(i) + "\">";
    Script(path, {PageReply(body)});
    RecordedView view(host);
    ASSERT_TRUE(view.LoadAndWait(Url(path)));
    std::vector<std::wstring> calls;
    for (const std::wstring& line : view.events) {
        if (line.rfind(L"js:", 0) == 0) calls.push_back(line);
    }
    // The first 16, call0 to call15, arrive in document order; the rest are dropped.
    ASSERT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls.front(), L"js:call0|");
    EXPECT_EQ(calls.back(), L"js:call15|");
    // Dropping calls does not stop the load from finishing normally.
    EXPECT_EQ(view.events.back(), L"finish:" + Url(path) + L",0,-");
}

TEST_F(EngineBehaviour, ZoomScalesTheTextAndTheMinimumFontSizeHolds) {
    const std::string path = TestPath("zoom");
    std::string body = "<title>Zoom</title>";
    for (int i = 0; i < 60; ++i) body += "<p>line " + std::to_string(i) + "</p>";
    Script(path, {PageReply(body)});
    RecordedView view(host);
    ASSERT_TRUE(view.LoadAndWait(Url(path)));
    const auto contentHeight = [&] {
        // Only the range is asked for. The content height is nMax + 1, because the range starts at
        // 0.
        SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
        GetScrollInfo(view.Window(), SB_VERT, &info);
        return info.nMax + 1;
    };
    EXPECT_FLOAT_EQ(DuiLib::wkeGetZoomFactor(view.get()), 1.0f);
    EXPECT_EQ(view.TextHeight(), 16);
    const int unzoomed = contentHeight();

    DuiLib::wkeSetZoomFactor(view.get(), 2.0f);
    EXPECT_FLOAT_EQ(DuiLib::wkeGetZoomFactor(view.get()), 2.0f);
    EXPECT_EQ(view.TextHeight(), 32);
    // At zoom 2 the scroll range should roughly double. The bounds of 1.9 and 2.1 allow for parts
    // that do not scale exactly.
    const double ratio = static_cast<double>(contentHeight()) / unzoomed;
    EXPECT_GT(ratio, 1.9);
    EXPECT_LT(ratio, 2.1);
    // NaN, zero, negative and infinite factors are ignored, which leaves the factor at 2 and the
    // text at 32.
    for (const float ignored : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f,
                                std::numeric_limits<float>::infinity()}) {
        DuiLib::wkeSetZoomFactor(view.get(), ignored);
        EXPECT_FLOAT_EQ(DuiLib::wkeGetZoomFactor(view.get()), 2.0f) << ignored;
        EXPECT_EQ(view.TextHeight(), 32) << ignored;
    }

    DuiLib::wkeSetZoomFactor(view.get(), 0.25f);
    // 0.25 times 16 gives 4 px while no minimum is set.
    EXPECT_EQ(view.TextHeight(), 4);
    // A minimum of 8 lifts the 4 px text to 8.
    DuiLib::wkeSetDebugConfig(view.get(), "minimumFontSize", "8");
    EXPECT_EQ(view.TextHeight(), 8);
    // Empty, non-numeric, negative, suffixed and 99999 values all leave the minimum at 8.
    for (const char* bad : {"", "abc", "-1", "8px", "99999"}) {
        DuiLib::wkeSetDebugConfig(view.get(), "minimumFontSize", bad);
        EXPECT_EQ(view.TextHeight(), 8) << bad;
    }
    // An unknown name and null arguments change nothing.
    DuiLib::wkeSetDebugConfig(view.get(), "noSuchSetting", "1");
    DuiLib::wkeSetDebugConfig(view.get(), nullptr, "1");
    DuiLib::wkeSetDebugConfig(view.get(), "minimumFontSize", nullptr);
    EXPECT_EQ(view.TextHeight(), 8);
    DuiLib::wkeSetZoomFactor(view.get(), 1.0f);
    // Back at zoom 1 the text is 16 px, above the minimum.
    EXPECT_EQ(view.TextHeight(), 16);
}

TEST_F(EngineBehaviour, ALongPageScrollsWithTheScrollBarAndTheWheel) {
    const std::string path = TestPath("long");
    std::string body = "<title>Long</title>";
    for (int i = 0; i < 200; ++i) body += "line " + std::to_string(i) + "<br>";
    Script(path, {PageReply(body)});
    // A 400 by 300 view, so 200 lines overflow it.
    RecordedView view(host, 400, 300);
    ASSERT_TRUE(view.LoadAndWait(Url(path)));
    HWND wnd = view.Window();
    ASSERT_NE(wnd, nullptr);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(wnd, SB_VERT, &info));
    // The range is larger than one page, so the page can scroll.
    EXPECT_GT(info.nMax + 1, static_cast<int>(info.nPage));
    EXPECT_EQ(info.nPos, 0);

    // A negative wheel delta scrolls down; the equal positive delta brings the view back to the
    // top.
    SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    const int afterWheel = GetScrollPos(wnd, SB_VERT);
    EXPECT_GT(afterWheel, 0);
    SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 0);
    SendMessageW(wnd, WM_VSCROLL, SB_BOTTOM, 0);
    // SB_BOTTOM stops at nMax + 1 - nPage, the last position where a full page still fits.
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), info.nMax + 1 - static_cast<int>(info.nPage));
    SendMessageW(wnd, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_LT(GetScrollPos(wnd, SB_VERT), info.nMax + 1 - static_cast<int>(info.nPage));
    SendMessageW(wnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 0);
}

TEST_F(EngineBehaviour, TestEntriesRaiseWhatAPageWould) {
    const std::string path = TestPath("new-window");
    Script(path, {PageReply("<title>Opened</title>")});
    RecordedView opener(host);
    RecordedView opened(host);
    // Returning opened makes the new window load in that existing view.
    opener.onCreateView = [&](const std::wstring&) { return opened.get(); };
    // Entry looks up the library's test export by name and calls it with the given arguments.
    Entry<wkeTestRaiseNewWindowProc>("wkeTestRaiseNewWindow")(opener.get(), Url(path).c_str());
    ASSERT_TRUE(opened.WaitForFinishes(1));
    EXPECT_EQ(opener.events, std::vector<std::wstring>{L"createview:" + Url(path)});
    EXPECT_EQ(opened.events.front(), L"navigation:5," + Url(path));
    EXPECT_EQ(opened.Title(), L"Opened");

    // With no handler the request is still recorded as a createview event, but no view loads it.
    opener.onCreateView = nullptr;  // no view: nothing opens
    Entry<wkeTestRaiseNewWindowProc>("wkeTestRaiseNewWindow")(opener.get(), L"http://127.0.0.1:1/none");
    Entry<wkeTestRaiseAlertProc>("wkeTestRaiseAlert")(opener.get(), L"careful");
    Entry<wkeTestRaiseDownloadProc>("wkeTestRaiseDownload")(opener.get(), L"http://127.0.0.1/file.zip");
    Entry<wkeTestRaiseScriptCallProc>("wkeTestRaiseScriptCall")(opener.get(), L"CloseWindow", L"now");
    // Right after the raise calls only the first createview has been recorded; the others arrive
    // once messages are processed.
    EXPECT_TRUE(opener.events.size() == 1) << "raised events are delivered from message processing only";
    // Pumps messages until the script call, the last event raised, has arrived.
    ASSERT_TRUE(PumpUntil([&] { return opener.Count(L"js:") == 1; }));
    EXPECT_EQ(opener.events, (std::vector<std::wstring>{
                                 L"createview:" + Url(path),
                                 L"createview:http://127.0.0.1:1/none",
                                 L"alert:careful",
                                 L"download:http://127.0.0.1/file.zip",
                                 L"js:CloseWindow|now",
                             }));
    // With no onJsCall set, the view answers by naming the method.
    EXPECT_EQ(opener.ScriptAnswer(), L"answer to CloseWindow");
    // The second new-window request did not reach opened: it navigated only once.
    EXPECT_EQ(opened.Count(L"navigation:"), 1u);
}

}  // namespace
