// What one load gives, against the transport fixture server: the callbacks
// in order, the result and reason of the loading finish, the title and the
// first line the view shows.
#include "EngineTestSupport.h"
#include "TestSupport.h"
#include "TransportFixture.h"

#include "webengine/Page.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine_test;
using transport_test::NarrowUrl;
using transport_test::Script;
using transport_test::TestPath;
using transport_test::TlsUrl;
using transport_test::Url;

namespace {

// Adds content_type to the reply BodyReply builds. The Latin1ByContentType case depends on the
// charset parameter in that type.
Json::Value PageReply(const std::string& body, const std::string& contentType, int status = 200) {
    Json::Value reply = transport_test::BodyReply(body, status);
    reply["content_type"] = contentType;
    return reply;
}

// The address to load and the address the load ends at.
struct Addresses {
    std::wstring load;
    std::wstring final;
};

// Entries in kCases fill these fields in order; the trailing fields keep their defaults unless a
// case sets them.
struct LoadCase {
    const char* name;
    std::function<Addresses()> prepare;  // scripts the server for the running test
    std::vector<std::wstring> kinds;     // the callbacks, in order
    wkeLoadingResult result;
    std::wstring reason;  // of a failure
    std::wstring title;   // reported; empty: the final address
    // Compared only for successful loads that are neither about:blank nor cut.
    std::wstring firstLine;
    int status = 200;                 // of the reply shown
    bool cut = false;                 // the body passes the 4 MB limit
    // When set, it is passed to wkeSetDebugConfig on the view before the load starts.
    const char* debugName = nullptr;  // a limit shortened for the case
    const char* debugValue = nullptr;
    const char* unreached = nullptr;  // a path of the test that must see no request
};

// Lets gtest show the case name on failure instead of dumping the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// A load that shows a reply goes through all five callbacks. A failure reports only the navigation
// and then the finish.
const std::vector<std::wstring> kReply = {L"navigation", L"url", L"title", L"ready", L"finish"};
const std::vector<std::wstring> kFailure = {L"navigation", L"finish"};

// A redirect from `from` of the test to `to`.
std::string RedirectPath(const std::string& from, const std::string& to) {
    // For example, RedirectPath("from", "/x") gives "/redirect" + TestPath("from") + "?to=/x".
    return "/redirect" + TestPath(from) + "?to=" + to;
}

// There is no redirect here, so the load address and the final address are both the scripted
// "page" URL.
Addresses Scripted(const Json::Value& reply) {
    const std::string path = TestPath("page");
    Script(path, {reply});
    return {Url(path), Url(path)};
}

const LoadCase kCases[] = {
    {"Utf8HtmlWithReferencesScriptStyleAndHead",
     [] {
         // The expected first line is the h1 with its reference decoded, so neither the style text
         // nor the script's document.write reaches the lines.
         return Scripted(PageReply(
             "<!doctype html><html><head><title>Caf\xC3\xA9 &amp; Friends</title>"
             "<style>h1 { color: red }</style><script>document.write('<p>no</p>')</script></head>"
             "<body><h1>Menu &#x2615;</h1><p>Tea&nbsp;and   coffee &lt;hot&gt;</p></body></html>",
             "text/html; charset=utf-8"));
     },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"Caf\u00e9 & Friends", L"Menu \u2615"},
    {"Latin1ByContentType",
     [] {
         // The bytes are read as ISO-8859-1 because of the charset in the Content-Type.
         return Scripted(PageReply("<title>Caf\xE9</title><p>na\xEFve</p>", "text/html; charset=ISO-8859-1"));
     },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"Caf\u00e9", L"na\u00efve"},
    {"Latin1ByMetaCharset",
     [] {
         // The content type carries no charset, so the meta charset alone must select Latin-1.
         return Scripted(
             PageReply("<meta charset=\"iso-8859-1\"><title>Caf\xE9</title><p>na\xEFve</p>", "text/html"));
     },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"Caf\u00e9", L"na\u00efve"},
    {"PlainText",
     [] { return Scripted(PageReply("first <line>\r\nsecond", "text/plain; charset=utf-8")); },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"", L"first <line>"},
    {"Png",
     [] { return Scripted(PageReply(std::string("\x89PNG\r\n\x1A\n", 8) + std::string(92, 'x'), "image/png")); },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"", L"image/png, 100 bytes"},
    {"NotFound",
     [] { return Scripted(PageReply("<title>Missing</title><p>No such page</p>", "text/html", 404)); },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"Missing", L"No such page", 404},
    {"Redirect",
     [] {
         // The load starts at the redirect and ends at the target's URL, which the url, title and
         // finish events report.
         const std::string target = TestPath("target");
         Script(target, {PageReply("<title>Moved here</title><p>Arrived</p>", "text/html")});
         return Addresses{Url(RedirectPath("from", target)), Url(target)};
     },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"Moved here", L"Arrived"},
    {"RedirectToFile",
     [] {
         // A redirect to a file: address fails. Failures report the load address, so the final
         // address is the same URL.
         const std::wstring url = Url(RedirectPath("from", "file:///c:/windows/win.ini"));
         return Addresses{url, url};
     },
     kFailure, WKE_LOADING_FAILED, L"Redirected to an address other than http or https", L"", L""},
    // Plain http would hand the page, and its script calls, to whoever sits
    // on the path.
    {"HttpsRedirectToHttpIsRefused",
     [] {
         // The load starts over https and is redirected to the plain http "target". Its unreached
         // field checks that the server never got a request for it.
         const std::wstring url = TlsUrl(RedirectPath("from", NarrowUrl(TestPath("target"))));
         return Addresses{url, url};
     },
     kFailure, WKE_LOADING_FAILED, L"Redirected from https to http", L"", L"", 0, false, nullptr, nullptr, "target"},
    {"HttpRedirectToHttpsThenToHttpIsRefused",
     [] {
         // Two hops, http to https and then https to http. The refusal comes at the second hop
         // with the same reason.
         const std::string secure =
             testing_support::ToUtf8(TlsUrl(RedirectPath("secure", NarrowUrl(TestPath("target")))));
         const std::wstring url = Url(RedirectPath("from", secure));
         return Addresses{url, url};
     },
     kFailure, WKE_LOADING_FAILED, L"Redirected from https to http", L"", L"", 0, false, nullptr, nullptr, "target"},
    {"HttpsRedirectWithinHttps",
     [] {
         const std::string target = TestPath("target");
         Script(target, {PageReply("<title>Moved here</title><p>Arrived</p>", "text/html")});
         return Addresses{TlsUrl(RedirectPath("from", target)), TlsUrl(target)};
     },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"Moved here", L"Arrived"},
    {"TooManyRedirects",
     [] {
         // Each scripted reply is a 302 whose Location is the path itself; headers are [name,
         // value] pairs. Twelve replies mean the server never runs out before the engine gives up
         // after the first request and ten redirects.
         const std::string path = TestPath("loop");
         Json::Value loop = transport_test::BodyReply("", 302);
         loop["headers"] = Json::arrayValue;
         Json::Value location(Json::arrayValue);
         location.append("Location");
         location.append(path);
         loop["headers"].append(location);
         Script(path, std::vector<Json::Value>(12, loop));
         return Addresses{Url(path), Url(path)};
     },
     kFailure, WKE_LOADING_FAILED, L"Number of redirects hit maximum amount", L"", L""},
    {"Refused",
     [] {
         const std::wstring url = transport_test::RefusedUrl("/refused");
         return Addresses{url, url};
     },
     kFailure, WKE_LOADING_FAILED, L"Couldn't connect to server", L"", L""},
    {"ResetMidBody", [] { return Scripted(transport_test::ShortReply("<p>half a page", 1000)); }, kFailure,
     WKE_LOADING_FAILED, L"Transferred a partial file", L"", L""},
    {"Ftp", [] { return Addresses{L"ftp://127.0.0.1/file.txt", L"ftp://127.0.0.1/file.txt"}; }, kFailure,
     WKE_LOADING_FAILED, L"Unsupported protocol", L"", L""},
    {"AboutBlank", [] { return Addresses{L"about:blank", L"about:blank"}; }, kReply, WKE_LOADING_SUCCEEDED, L"",
     L"about:blank", L""},
    {"TenMegabytesStopAtTheLimit",
     [] {
         // 10485760 bytes is 10 MiB, more than the 4 MiB limit, so the view keeps 4*1024*1024
         // characters and then the cut line.
         const std::wstring url = Url("/bytes" + TestPath("big") + "?n=10485760");
         return Addresses{url, url};
     },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"", L"", 200, true},
    {"EndlessStopsAtTheLimit",
     [] {
         // The body never ends, yet the load still succeeds because reading stops at the limit.
         const std::wstring url = Url("/endless" + TestPath("endless"));
         return Addresses{url, url};
     },
     kReply, WKE_LOADING_SUCCEEDED, L"", L"", L"", 200, true},
    {"StallTimesOut",
     [] {
         Json::Value stall;
         stall["stall"] = 5;
         // The case shortens totalTimeoutMs to 300 through its debug fields, so the stalled reply
         // ends the load with a timeout.
         return Scripted(stall);
     },
     kFailure, WKE_LOADING_FAILED, L"Timeout was reached", L"", L"", 0, false, "totalTimeoutMs", "300"},
};

class EngineLoad : public EngineTest, public testing::WithParamInterface<LoadCase> {};

// A line without ':' comes back whole, because find returns npos and substr(0, npos) keeps
// everything.
std::wstring KindOf(const std::wstring& line) { return line.substr(0, line.find(L':')); }

// Returns what follows "kind:" in the first line of that kind. "(none)" makes a missing callback
// show clearly in the failure message instead of matching an empty expectation.
std::wstring ValueOf(const std::vector<std::wstring>& events, const std::wstring& kind) {
    for (const std::wstring& line : events) {
        if (KindOf(line) == kind) return line.substr(kind.size() + 1);
    }
    return L"(none)";
}

TEST_P(EngineLoad, ReportsAndShows) {
    const LoadCase& c = GetParam();
    // prepare runs inside the test so that TestPath gives it the running test's paths.
    const Addresses at = c.prepare();
    RecordedView view(host);
    ASSERT_NE(view.get(), nullptr);
    // The debug setting is applied before the load so that it governs that load.
    if (c.debugName) DuiLib::wkeSetDebugConfig(view.get(), c.debugName, c.debugValue);
    ASSERT_TRUE(view.LoadAndWait(at.load));
    if (std::string(c.name) == "TooManyRedirects") {
        EXPECT_EQ(transport_test::Requests(TestPath("loop")).size(), 11u);  // the first and ten redirects
    }
    if (c.unreached) {
        EXPECT_TRUE(transport_test::Requests(TestPath(c.unreached)).empty());
    }

    std::vector<std::wstring> kinds;
    for (const std::wstring& line : view.events) kinds.push_back(KindOf(line));
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(ValueOf(view.events, L"navigation"), L"5," + at.load);
    // A successful finish carries "-" as its reason, for example "<final>,<numeric result>,-".
    const std::wstring reason = c.result == WKE_LOADING_FAILED ? c.reason : L"-";
    EXPECT_EQ(ValueOf(view.events, L"finish"),
              (c.result == WKE_LOADING_FAILED ? at.load : at.final) + L"," + std::to_wstring(c.result) + L"," + reason);
    const std::vector<std::wstring> lines = view.Lines();
    if (c.result == WKE_LOADING_FAILED) {
        // The view shows the address and the reason.
        EXPECT_EQ(view.Title(), at.load);
        EXPECT_EQ(lines, std::vector<std::wstring>{c.reason});
        // A failed load shows status 0.
        EXPECT_EQ(view.Status(), 0);
        return;
    }
    EXPECT_EQ(ValueOf(view.events, L"url"), at.final);
    const std::wstring title = c.title.empty() ? at.final : c.title;
    EXPECT_EQ(ValueOf(view.events, L"title"), title);
    // The title event still reports "about:blank", but the view's own title is empty and it shows
    // no lines.
    if (at.load == L"about:blank") {
        EXPECT_EQ(view.Title(), L"");  // an empty page
        EXPECT_TRUE(lines.empty());
        return;
    }
    EXPECT_EQ(view.Title(), title);
    EXPECT_EQ(view.Status(), c.status);
    if (c.cut) {
        // What came up to the limit, then the line saying the rest was cut.
        ASSERT_EQ(lines.size(), 2u);
        // The first line holds exactly the 4 MiB that came before the limit, starting with the
        // fixture's "0123456789ab" pattern.
        EXPECT_EQ(lines[0].size(), 4u * 1024 * 1024);
        EXPECT_EQ(lines[0].substr(0, 12), L"0123456789ab");
        EXPECT_EQ(lines[1], webengine::kCutLine);
        return;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.firstLine);
}

// Each test is named after its case, so case names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Loads, EngineLoad, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
