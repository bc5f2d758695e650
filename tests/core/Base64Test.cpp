#include "core/base/Base64.h"

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    std::string bytes;
    std::string text;
};

TEST(Base64, EncodesWithPadding) {
    const EncodeCase cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {std::string("\xff\x00\xfe", 3), "/wD+"},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text;
}

TEST(Base64, DecodesCompleteAndPartialGroups) {
    const EncodeCase cases[] = {
        {"", ""},
        {"foo", "Zm9v"},
        {"fo", "Zm8"},       // three characters of a last group give two bytes
        {"f", "Zg"},         // two characters give one byte
        {"foo", "Zm9vZ"},    // a single leftover character gives nothing
        {"fo", "Zm8="},
        {"f", "Zg==Zm9v"},   // "=" ends the text, even in the middle
        {"f", "Zg Zm9v"},    // a blank ends it as well
        {"foo", "Zm9v\r\nYmFy"},  // wrapped text: only the first line
        {"", "*Zm9v"},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, ZeroBytesSurviveBothDirections) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += std::string(5, '\0');
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const std::string part = bytes.substr(0, length);
        const std::string text = Base64Encode(part);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(Base64Decode(text), part);
    }
}

}  // namespace
