/*
 * Dechunk joins the data of a chunked HTTP body. A body cut short keeps what arrived. A malformed
 * size, a size or running total beyond the text-reply cap, or data that disagrees with its size
 * yields no value at all.
 */
#include "core/net/Dechunk.h"

#include "core/net/ReplyText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Gives lower-case hex without leading zeros, built from the low digit up: 26 gives "1a", and 0
// gives "0" because the loop runs at least once.
std::string Hex(size_t n) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789abcdef"[n % 16]);
        n /= 16;
    } while (n != 0);
    return text;
}

TEST(Dechunk, ChunksJoinAndDamageFailsTheReply) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> data;
    };
    // Cut to 32 bits, the 2^32 + 2 size would read as 2 and match its two data bytes, so only a
    // check of the full value fails it.
    const Case cases[] = {
        {"two chunks", "3\r\n{\"a\r\n4\r\n\":1}\r\n0\r\n\r\n", "{\"a\":1}"},
        {"upper-case digits, leading zeros", "00A\r\n0123456789\r\n0\r\n\r\n", "0123456789"},
        {"extension and white space", "2 ;name=value\r\n{}\r\n0\r\n\r\n", "{}"},
        {"trailers after the last chunk", "2\r\n{}\r\n0\r\nX-Trailer: 1\r\n\r\n", "{}"},
        {"data holding CR LF", "4\r\n\r\n\r\n\r\n0\r\n\r\n", "\r\n\r\n"},
        {"empty body", "", ""},
        // Cut short: what arrived is kept.
        {"cut inside a size line", "2\r\n{}\r\n1", "{}"},
        {"cut inside the data", "a\r\n{\"a\":", "{\"a\":"},
        {"cut before the data's CR LF", "2\r\n{}", "{}"},
        {"cut between CR and LF", "2\r\n{}\r", "{}"},
        {"no last chunk", "2\r\n{}\r\n", "{}"},
        // Damage fails the reply.
        {"size near 2^32", "fffffff4\r\n{}", std::nullopt},
        {"size of 2^32 + 2", "100000002\r\n{}\r\n0\r\n\r\n", std::nullopt},
        {"size past the text cap", Hex(kMaxTextReplyBytes + 1) + "\r\n{}", std::nullopt},
        {"no digits", "\r\n{}\r\n0\r\n\r\n", std::nullopt},
        {"not hexadecimal", "2g\r\n{}\r\n0\r\n\r\n", std::nullopt},
        {"sign", "-2\r\n{}\r\n0\r\n\r\n", std::nullopt},
        {"data longer than its size", "1\r\n{}\r\n0\r\n\r\n", std::nullopt},
        {"data shorter than its size", "3\r\n{}\r\n0\r\n\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dechunk(c.body), c.data) << c.what;
    }
}

TEST(Dechunk, TheTotalStaysWithinTheTextCap) {
    // Two chunks of half the cap reach it exactly, and one byte more in a third chunk must fail
    // the reply.
    const size_t half = kMaxTextReplyBytes / 2;
    const std::string chunk = Hex(half) + "\r\n" + std::string(half, 'x') + "\r\n";
    const std::optional<std::string> full = Dechunk(chunk + chunk + "0\r\n\r\n");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), kMaxTextReplyBytes);
    EXPECT_EQ(Dechunk(chunk + chunk + "1\r\nx\r\n0\r\n\r\n"), std::nullopt);
}

}  // namespace
