/*
 * Tests ParseJsonReply, which succeeds only when the whole text is exactly one JSON value,
 * optionally surrounded by white space, nested no deeper than kJsonReplyDepthLimit, and which
 * leaves root null on any refusal.
 */
#include "core/net/JsonReply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Nested arrays to the given depth: 3 gives [[[]]].
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReply, TheWholeTextIsOneValueOfLimitedDepth) {
    struct Case {
        std::string text;
        bool parsed;
    };
    const Case cases[] = {
        {R"({"a": 1})", true},
        {"[1, 2]", true},
        {"\"text\"", true},
        {" \r\n\t{} \r\n", true},  // white space around the value
        {"{}{}", false},
        {"{} x", false},
        {std::string("{}\0", 3), false},
        {"", false},
        {" ", false},
        {"{", false},
        {R"({"a": })", false},
        {Nested(kJsonReplyDepthLimit - 1), true},
        {Nested(kJsonReplyDepthLimit + 1), false},
        {R"({"a":)" + std::string(999, '['), false},  // 1,004 bytes: used to throw out of the reader
        {std::string(100000, '['), false},
    };
    for (const Case& c : cases) {
        // root starts as 42 so that a refusal can be seen resetting it to null.
        Json::Value root(42);
        EXPECT_EQ(ParseJsonReply(c.text, root), c.parsed) << c.text.substr(0, 40);
        if (!c.parsed) {
            EXPECT_TRUE(root.isNull()) << c.text.substr(0, 40);
        }
    }
}

TEST(JsonReply, ParsedValueArrivesWhole) {
    Json::Value root;
    ASSERT_TRUE(ParseJsonReply(R"({"result": true, "list": [1, "two"], "name": "\u4e2d"})", root));
    EXPECT_TRUE(root["result"].asBool());
    ASSERT_EQ(root["list"].size(), 2u);
    EXPECT_EQ(root["list"][1].asString(), "two");
    EXPECT_EQ(root["name"].asString(), "\xE4\xB8\xAD");
}

}  // namespace
