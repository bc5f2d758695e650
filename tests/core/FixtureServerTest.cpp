// The fixture library itself: a server started by ctest answers and records.
#include "TestSupport.h"

#include <json/json.h>

#include <gtest/gtest.h>

namespace {

using testing_support::FixtureCall;

// The echo route answers with JSON that describes the request as the server saw it, so the method
// and the full target, query included, can be read back.
TEST(FixtureServer, EchoRecordsTheRequest) {
    ASSERT_FALSE(testing_support::FixtureUrl("echo").empty());
    const std::string reply = FixtureCall("echo", "POST", "/hello?x=1", "body bytes");
    Json::Value echoed;
    ASSERT_TRUE(Json::Reader().parse(reply, echoed)) << reply;
    EXPECT_EQ(echoed["method"].asString(), "POST");
    EXPECT_EQ(echoed["target"].asString(), "/hello?x=1");

    Json::Value recorded;
    ASSERT_TRUE(Json::Reader().parse(FixtureCall("echo", "GET", "/__requests"), recorded));
    // The log can also hold requests from other runs with the same target, so the check asks for
    // at least one match rather than exactly one.
    int matches = 0;
    for (const auto& request : recorded) {
        if (request["target"].asString() != "/hello?x=1") continue;
        ++matches;
        // The recorded body is compared with a fixed string, not with the bytes that were sent.
        EXPECT_EQ(request["body"].asString(), "Ym9keSBieXRlcw==");
    }
    EXPECT_GE(matches, 1);
}

TEST(FixtureServer, ScriptedRepliesComeFirst) {
    // Scripting queues one reply for a request under /scripted. The second call finds the queue
    // used up and gets some other answer.
    FixtureCall("echo", "POST", "/__script", R"({"path": "/scripted", "replies": [{"status": 200, "body": "one"}]})");
    EXPECT_EQ(FixtureCall("echo", "GET", "/scripted/x"), "one");
    EXPECT_NE(FixtureCall("echo", "GET", "/scripted/x"), "one");
}

}  // namespace
