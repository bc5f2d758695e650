// The form POST: libcurl first, WinInet when libcurl fails, and a reply that
// belongs to the route that answered.
#include "TransportFixture.h"

#include "core/HttpPostForm.h"

#include <gtest/gtest.h>

namespace {

using namespace transport_test;

const char kFormType[] = "\r\nContent-Type: application/x-www-form-urlencoded\r\n";

TEST(HttpPostForm, LibcurlAnswers) {
    const std::string path = TestPath("form");
    Script(path, {BodyReply("{\"code\":0}")});
    const std::string body = "event=start&id=7";
    std::wstring reply = L"old";
    EXPECT_EQ(HttpPostForm(Url(path).c_str(), body.data(), static_cast<int>(body.size()), &reply, true, true), 1);
    EXPECT_EQ(reply, L"{\"code\":0}");
    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(BodyOf(requests[0]), body);
    EXPECT_NE(RawOf(requests[0]).find(kFormType), std::string::npos) << RawOf(requests[0]);
}

// libcurl's attempt ends early with part of a reply; WinInet's reply, whole,
// is the only one that counts.
TEST(HttpPostForm, FallsBackToWinInetWithItsOwnReply) {
    struct Case {
        const char* name;
        Json::Value reply;
        std::wstring text;
    };
    Json::Value unsized = PiecesReply({"{" + Pattern(6000) + "\xE4\xB8", "\xAD}"}, 0.3);
    unsized["length"] = false;
    const std::string big = "{" + Pattern(6000);
    const Case cases[] = {
        {"empty", BodyReply(""), L""},
        {"unsized", unsized, std::wstring(big.begin(), big.end()) + L"\u4E2D}"},
    };
    for (const Case& c : cases) {
        const std::string path = TestPath(c.name);
        Script(path, {ShortReply("partial", 100), c.reply});
        const std::string body = "a=1";
        std::wstring reply;
        EXPECT_NE(HttpPostForm(Url(path).c_str(), body.data(), 3, &reply, true, true), 0) << c.name;
        EXPECT_TRUE(SameText(reply, c.text)) << c.name;
        const std::vector<Json::Value> requests = Requests(path);
        ASSERT_EQ(requests.size(), 2u) << c.name;
        EXPECT_EQ(BodyOf(requests[1]), body) << c.name;
        EXPECT_EQ(RawOf(requests[1]).find("Authorization"), std::string::npos) << c.name;
    }
}

TEST(HttpPostForm, WithoutLibcurlPostsTheBytesThroughWinInet) {
    const std::string path = TestPath("bytes");
    Script(path, {BodyReply("done")});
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

TEST(HttpPostForm, ZeroAndNoReplyWhenNothingAnswers) {
    std::wstring reply = L"old";
    EXPECT_EQ(HttpPostForm(RefusedUrl("/form").c_str(), "a=1", 3, &reply, true, true), 0);
    EXPECT_EQ(reply, L"");
}

}  // namespace
