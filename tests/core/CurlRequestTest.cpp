// The byte-string libcurl requests of the matting client: bodies and replies
// travel byte for byte; the ANSI conversion sees the whole reply at once; a
// stop question ends a request that waits for its reply.
#include "TransportFixture.h"

#include "core/base/Handles.h"
#include "core/base/TextConvert.h"
#include "core/net/CurlRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace transport_test;

TEST(CCurlRequest, PostSendsEveryByteWithTheHeaderLine) {
    const std::string path = TestPath("post");
    const std::string replyBytes("r\0s\xFF", 4);
    Script(path, {BodyReply(replyBytes)});
    const std::string body("img=\0\x01\xFF" "end", 10);
    EXPECT_EQ(CCurlRequest(false).Post(NarrowUrl(path), body, "X-Sign: abc"), replyBytes);
    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "POST");
    EXPECT_EQ(BodyOf(requests[0]), body);
    EXPECT_NE(RawOf(requests[0]).find("\r\nX-Sign: abc\r\n"), std::string::npos) << RawOf(requests[0]);
}

TEST(CCurlRequest, ConvertsTheWholeReplyToAnsiOnlyWhenAsked) {
    // "é" is split between two network writes.
    const std::string utf8 = "caf\xC3\xA9 ok";
    for (const bool toAnsi : {false, true}) {
        const std::string path = TestPath(toAnsi ? "ansi" : "bytes");
        Script(path, {PiecesReply({"caf\xC3", "\xA9 ok"}, 0.3)});
        const std::string expected = toAnsi ? WideToString(L"caf\u00E9 ok", CP_THREAD_ACP) : utf8;
        EXPECT_EQ(CCurlRequest(toAnsi).Post(NarrowUrl(path), "x", "X-A: 1"), expected) << toAnsi;
    }
}

// A reply over the request's limit comes back empty, whether it announces
// its length (a complete, well-formed one included) or not.
TEST(CCurlRequest, AReplyOverTheLimitIsEmpty) {
    Json::Value unannounced = PiecesReply({Pattern(600), Pattern(600)}, 0.1);
    unannounced["length"] = false;
    const struct {
        const char* name;
        Json::Value reply;
        std::string expected;
    } cases[] = {
        {"at-the-limit", BodyReply(Pattern(1000)), Pattern(1000)},
        {"announced-over", BodyReply(Pattern(1001)), ""},
        {"announced-sent-short", ShortReply("{\"result\":true}", 100000), ""},
        {"unannounced-over", unannounced, ""},
    };
    for (const auto& c : cases) {
        const std::string path = TestPath(c.name);
        Script(path, {c.reply});
        EXPECT_EQ(CCurlRequest(false, 1000).Post(NarrowUrl(path), "x", "X-A: 1"), c.expected) << c.name;
    }
}

TEST(CCurlRequest, PostWithHeadersSendsTheLinesAndKeepsTheReplyHeaders) {
    const std::string path = TestPath("headers");
    Json::Value reply = BodyReply("body");
    reply["headers"] = Json::arrayValue;
    reply["headers"].append(Json::Value(Json::arrayValue));
    reply["headers"][0].append("X-Reply");
    reply["headers"][0].append("yes");
    Script(path, {reply, BodyReply("bare")});

    CCurlRequest request(false);
    EXPECT_EQ(request.PostWithHeaders(NarrowUrl(path), "a", {"X-One: 1", "X-Two: 2"}), "body");
    EXPECT_EQ(request.replyHeaders().rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << request.replyHeaders();
    EXPECT_NE(request.replyHeaders().find("\r\nX-Reply: yes\r\n"), std::string::npos) << request.replyHeaders();

    EXPECT_EQ(request.PostWithHeaders(NarrowUrl(path), "b", {}), "bare");
    EXPECT_EQ(request.replyHeaders().find("X-Reply"), std::string::npos) << request.replyHeaders();

    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(RawOf(requests[0]).find("\r\nX-One: 1\r\nX-Two: 2\r\n"), std::string::npos) << RawOf(requests[0]);
    EXPECT_EQ(RawOf(requests[1]).find("X-One"), std::string::npos) << RawOf(requests[1]);
}

TEST(CCurlRequest, CredentialRequestsSendUserAndPassword) {
    const std::string path = TestPath("credential");
    Script(path, {BodyReply("got"), BodyReply("posted")});
    CCurlRequest request(false);
    EXPECT_EQ(request.Get(NarrowUrl(path), "u", "p"), "got");
    EXPECT_EQ(request.PostJson(NarrowUrl(path), "u", "p", "{\"a\":1}"), "posted");

    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"].asString(), "GET");
    EXPECT_EQ(requests[1]["method"].asString(), "POST");
    EXPECT_EQ(BodyOf(requests[1]), "{\"a\":1}");
    EXPECT_NE(RawOf(requests[1]).find("\r\nContent-Type:application/json;charset=UTF-8\r\n"), std::string::npos)
        << RawOf(requests[1]);
    for (const Json::Value& sent : requests)
        EXPECT_NE(RawOf(sent).find("\r\nAuthorization: Basic dTpw\r\n"), std::string::npos) << RawOf(sent);  // u:p
}

// The host holds its reply back far longer than the test may take; a stop
// asked once the request has arrived ends it at once, with no reply, and a
// question that never says stop leaves the request alone.
TEST(CCurlRequest, AStopEndsARequestThatWaitsForItsReply) {
    constexpr int kStallSeconds = 120;
    constexpr DWORD kLimitMs = 30000;
    const struct {
        const char* name;
        bool stop;
        Json::Value reply;
        std::string expected;
    } cases[] = {
        {"never-stopped", false, BodyReply("done"), "done"},
        {"stopped", true, [] {
             Json::Value stalled = BodyReply("too late");
             stalled["stall"] = kStallSeconds;
             return stalled;
         }(), ""},
    };
    for (const auto& c : cases) {
        const std::string path = TestPath(c.name);
        Script(path, {c.reply});
        std::atomic<bool> stop{false};
        std::atomic<int> asked{0};
        std::string reply = "unset";
        core::UniqueHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread request([&] {
            CCurlRequest curl(false);
            curl.StopWhen([&] {
                ++asked;
                return stop.load();
            });
            reply = curl.Post(NarrowUrl(path), "x", "X-A: 1");
            SetEvent(ended.get());
        });
        if (c.stop) {
            // The fixture records a request once it has arrived; it has no
            // event to wait for.
            const ULONGLONG deadline = GetTickCount64() + kLimitMs;
            while (Requests(path).empty() && GetTickCount64() < deadline) Sleep(20);
            EXPECT_EQ(Requests(path).size(), 1u) << c.name;
            stop = true;
        }
        const bool returned = WaitForSingleObject(ended.get(), kLimitMs) == WAIT_OBJECT_0;
        EXPECT_TRUE(returned) << c.name;
        if (!returned) stop = true;  // the thread must end before the test
        request.join();
        EXPECT_EQ(reply, c.expected) << c.name;
        EXPECT_GT(asked.load(), 0) << c.name;
    }
}

}  // namespace
