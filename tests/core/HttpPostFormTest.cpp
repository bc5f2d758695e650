// The form POST: libcurl first, WinInet when libcurl fails, and a reply that
// belongs to the route that answered.
#include "TransportFixture.h"

#include "core/net/HttpPostForm.h"

#include <gtest/gtest.h>

namespace {

using namespace transport_test;

// The raw request is searched for this text, which is the content type as a whole header line.
const char kFormType[] = "\r\nContent-Type: application/x-www-form-urlencoded\r\n";

TEST(HttpPostForm, LibcurlAnswers) {
    const std::string path = TestPath("form");
    Script(path, {BodyReply("{\"code\":0}")});
    const std::string body = "event=start&id=7";
    std::wstring reply = L"old";
    // With the last flag true, libcurl is tried first. Its success returns 1 and replaces the old
    // reply.
    EXPECT_EQ(HttpPostForm(Url(path).c_str(), body.data(), static_cast<int>(body.size()), &reply, true, true), 1);
    EXPECT_EQ(reply, L"{\"code\":0}");
    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(BodyOf(requests[0]), body);
    EXPECT_NE(RawOf(requests[0]).find(kFormType), std::string::npos) << RawOf(requests[0]);
}

// libcurl's attempt ends early with part of a reply; only WinInet's reply,
// read whole, may reach the caller, and none when WinInet's is endless.
TEST(HttpPostForm, FallsBackToWinInetWithItsOwnReply) {
    struct Case {
        std::string path;
        std::vector<Json::Value> replies;  // libcurl's, then WinInet's when scripted
        std::wstring text;
    };
    // The reply comes in two writes 0.3 s apart, with the length field set false and a three-byte
    // character split between the writes, so the text only comes out right if it is read whole
    // before it is decoded.
    Json::Value unsized = PiecesReply({"{" + Pattern(6000) + "\xE4\xB8", "\xAD}"}, 0.3);
    unsized["length"] = false;
    const std::string big = "{" + Pattern(6000);
    // This reply announces 100 bytes but sends fewer, which ends libcurl's attempt early.
    const Json::Value cut = ShortReply("partial", 100);
    const Case cases[] = {
        {TestPath("empty"), {cut, BodyReply("")}, L""},
        {TestPath("unsized"), {cut, unsized}, std::wstring(big.begin(), big.end()) + L"\u4E2D}"},
        {"/endless" + TestPath("endless"), {cut}, L""},
    };
    for (const Case& c : cases) {
        Script(c.path, c.replies);
        const std::string body = "a=1";
        std::wstring reply;
        const int result = HttpPostForm(Url(c.path).c_str(), body.data(), 3, &reply, true, true);
        EXPECT_NE(result, 0) << c.path;
        EXPECT_TRUE(SameText(reply, c.text)) << c.path;
        const std::vector<Json::Value> requests = Requests(c.path);
        // The second request is WinInet's. It must carry the same body and no Authorization
        // header.
        ASSERT_EQ(requests.size(), 2u) << c.path;
        EXPECT_EQ(BodyOf(requests[1]), body) << c.path;
        EXPECT_EQ(RawOf(requests[1]).find("Authorization"), std::string::npos) << c.path;
    }
}

TEST(HttpPostForm, WithoutLibcurlPostsTheBytesThroughWinInet) {
    const std::string path = TestPath("bytes");
    Script(path, {BodyReply("done")});
    // The body holds a NUL byte, so the length comes from the size argument and not from the text.
    const std::string body("a=1\0b=2", 7);
    std::wstring reply;
    EXPECT_NE(HttpPostForm(Url(path).c_str(), body.data(), static_cast<int>(body.size()), &reply, true, false), 0);
    EXPECT_EQ(reply, L"done");
    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "POST");
    EXPECT_EQ(BodyOf(requests[0]), body);
    EXPECT_NE(RawOf(requests[0]).find(kFormType), std::string::npos) << RawOf(requests[0]);
}

TEST(HttpPostForm, AnHttpsUrlNeverTravelsInClearText) {
    const std::string path = TestPath("secure");
    // Two replies are scripted so that either route could answer if it sent in clear text. The
    // empty log shows that neither did.
    Script(path, {BodyReply("plain"), BodyReply("plain")});
    std::wstring url = Url(path);
    url.replace(0, 4, L"https");
    std::wstring reply;
    EXPECT_EQ(HttpPostForm(url.c_str(), "a=1", 3, &reply, true, true), 0);
    EXPECT_EQ(reply, L"");
    EXPECT_TRUE(Requests(path).empty());
}

TEST(HttpPostForm, ZeroAndNoReplyWhenNothingAnswers) {
    std::wstring reply = L"old";
    // A refused connection returns 0 and clears the reply that held "old".
    EXPECT_EQ(HttpPostForm(RefusedUrl("/form").c_str(), "a=1", 3, &reply, true, true), 0);
    EXPECT_EQ(reply, L"");
}

}  // namespace
