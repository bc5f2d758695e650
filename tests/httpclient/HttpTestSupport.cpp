/*
 * Gives the HTTP client tests per-test request paths, full URLs on the httpclient fixture server,
 * and readers of the requests that server recorded. Recorded filters the fixture's log by path,
 * with the query stripped. OnlyRequest expects exactly one match and feeds RawRequest, RequestBody
 * and RequestHeader, which Base64-decode or scan its fields. CatchW and CatchA turn a thrown
 * library exception into a returned value, so a test can check its code and message.
 */
#include "HttpTestSupport.h"

#include "TestSupport.h"
#include "core/base/Base64.h"

namespace httptest {

// Each '/' becomes '.', so the test name stays one path segment even when the suite or test name
// holds slashes. With prefix "headers", suite ClientMap and test X, the result is
// "/headers/ClientMap.X".
std::string UniquePath(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '.';
    }
    return "/" + prefix + "/" + name;
}

std::string UrlA(const std::string& pathAndQuery) {
    return testing_support::ToUtf8(testing_support::FixtureUrl("httpclient")) + pathAndQuery;
}

std::wstring UrlW(const std::string& pathAndQuery) {
    return testing_support::FixtureUrl("httpclient") + testing_support::FromUtf8(pathAndQuery);
}

Json::Value Recorded(const std::string& path) {
    // The recorded target carries its query, so "/p?n=1" counts as "/p". A different path that
    // merely starts the same way does not match.
    return testing_support::FixtureRequests(
        "httpclient", [&](const std::string& target) { return target.substr(0, target.find('?')) == path; });
}

namespace {

Json::Value OnlyRequest(const std::string& path) {
    const Json::Value requests = Recorded(path);
    // A count other than one is a non-fatal failure tagged with the path. With nothing recorded,
    // an empty Json value comes back, whose fields read as empty strings.
    EXPECT_EQ(requests.size(), 1u) << path;
    return requests.empty() ? Json::Value() : requests[0];
}

}  // namespace

std::string RawRequest(const std::string& path) {
    return Base64Decode(OnlyRequest(path)["raw"].asString());
}

std::string RequestBody(const std::string& path) {
    return Base64Decode(OnlyRequest(path)["body"].asString());
}

std::string RequestHeader(const std::string& path, const std::string& name) {
    const Json::Value request = OnlyRequest(path);
    for (const auto& header : request["headers"]) {
        // Each header is a [name, value] pair. Names match without regard to case, and the first
        // match wins.
        if (_stricmp(header[0].asString().c_str(), name.c_str()) == 0) return header[1].asString();
    }
    return {};
}

Pelno::httpclientexceptionW CatchW(const std::function<void()>& action) {
    try {
        action();
    } catch (const Pelno::httpclientexceptionW& e) {
        return e;
    }
    // Only the library's exception type of this width is caught; anything else propagates. Code
    // 0xFFFFFFFF marks that nothing was thrown.
    return Pelno::httpclientexceptionW(L"nothing thrown", 0xFFFFFFFF, 0);
}

Pelno::httpclientexceptionA CatchA(const std::function<void()>& action) {
    try {
        action();
    } catch (const Pelno::httpclientexceptionA& e) {
        return e;
    }
    return Pelno::httpclientexceptionA("nothing thrown", 0xFFFFFFFF, 0);
}

std::wstring FixtureFolderFile(const std::string& name) {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"SNIPVERA_FIXTURE_DIR", folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + testing_support::FromUtf8(name);
}

}  // namespace httptest
