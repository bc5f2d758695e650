/*
 * Helpers for transport tests that run against the "transport" fixture server. TestPath gives each
 * test its own path prefix. Script posts the replies the fixture should give on a path, built by
 * the Reply helpers as JSON with Base64 bodies. Requests then reads back the requests the fixture
 * received under that prefix. SameText and Pattern support comparing long bodies.
 */
#include "TransportFixture.h"

#include "TestSupport.h"
#include "core/Base64.h"

#include <gtest/gtest.h>

namespace transport_test {

using testing_support::FixtureCall;
using testing_support::FixtureUrl;
using testing_support::FromUtf8;
using testing_support::ToUtf8;

// For suite "P/Get" and test "Big/0" with name "x", this gives "/P.Get.Big.0/x". Replacing '/'
// with '.' keeps the test part a single path segment.
std::string TestPath(const std::string& name) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test) {
        if (c == '/') c = '.';
    }
    return "/" + test + "/" + name;
}

std::wstring Url(const std::string& path) { return FixtureUrl("transport") + FromUtf8(path); }

std::string NarrowUrl(const std::string& path) { return ToUtf8(Url(path)); }

std::wstring TlsUrl(const std::string& path) { return testing_support::FixtureTlsUrl("transport") + FromUtf8(path); }

// This builds a loopback address on the port from RefusedLoopbackPort, with the given path.
std::wstring RefusedUrl(const std::string& path) {
    return L"http://127.0.0.1:" + std::to_wstring(testing_support::RefusedLoopbackPort()) + FromUtf8(path);
}

void Script(const std::string& path, const std::vector<Json::Value>& replies) {
    Json::Value script;
    script["path"] = path;
    script["replies"] = Json::arrayValue;
    for (const Json::Value& reply : replies) script["replies"].append(reply);
    const std::string answer = FixtureCall("transport", "POST", "/__script", Json::FastWriter().write(script));
    // This ASSERT only returns from Script, so callers go on after a failed scripting unless they
    // check.
    ASSERT_NE(answer.find("true"), std::string::npos) << "script for " << path << ": " << answer;
}

Json::Value CloseReply() {
    Json::Value reply;
    reply["close"] = true;
    return reply;
}

// The body is Base64-encoded so any bytes, zeros included, fit in the JSON.
Json::Value BodyReply(const std::string& body, int status) {
    Json::Value reply;
    reply["status"] = status;
    reply["body_b64"] = Base64Encode(body);
    return reply;
}

Json::Value PiecesReply(const std::vector<std::string>& pieces, double delay) {
    Json::Value reply;
    reply["chunks"] = Json::arrayValue;
    for (const std::string& piece : pieces) reply["chunks"].append(Base64Encode(piece));
    reply["delay"] = delay;
    return reply;
}

// "length" is false and the reply carries its own Content-Length header. This lets the announced
// size differ from the body actually sent.
Json::Value ShortReply(const std::string& body, size_t announced) {
    Json::Value reply = BodyReply(body);
    reply["length"] = false;
    Json::Value header(Json::arrayValue);
    header.append("Content-Length");
    header.append(std::to_string(announced));
    reply["headers"] = Json::arrayValue;
    reply["headers"].append(header);
    return reply;
}

Json::Value RawReply(const std::string& bytes) {
    Json::Value reply;
    reply["raw_b64"] = Base64Encode(bytes);
    return reply;
}

std::vector<Json::Value> Requests(const std::string& path) {
    const Json::Value kept = testing_support::FixtureRequests(
        "transport", [&](const std::string& target) { return target.rfind(path, 0) == 0; });
    return std::vector<Json::Value>(kept.begin(), kept.end());
}

std::string Decode64(const std::string& text) { return Base64Decode(text); }

std::string RawOf(const Json::Value& request) { return Decode64(request["raw"].asString()); }

std::string BodyOf(const Json::Value& request) { return Decode64(request["body"].asString()); }

testing::AssertionResult SameText(const std::wstring& actual, const std::wstring& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << "got " << actual.size() << " characters, expected " << expected.size()
                                       << "; first difference at " << at << ": \""
                                       << ToUtf8(actual.substr(at, 40)) << "\" instead of \""
                                       << ToUtf8(expected.substr(at, 40)) << "\"";
}

// The 36-character pattern is repeated and cut to n: n = 40 gives the whole pattern followed by
// "0123".
std::string Pattern(size_t n) {
    static const std::string kPattern = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    while (out.size() < n) out += kPattern;
    out.resize(n);
    return out;
}

}  // namespace transport_test
