/*
 * Checks the MD5, SHA-1, SHA-256 and HMAC-SHA-256 code against known vectors and against messages
 * sized around the 64-byte block edges. It also checks that a message fed in two pieces hashes as
 * it does in one call, and that Final leaves a context ready to reuse. Further tests cover how
 * Md5Hex fills buffers of several sizes and that one HMAC object signs again after a new SetKey.
 * Each helper runs one API from start to finish and returns the digest as hex for comparison.
 */
#include "core/crypto/HmacSha256.h"
#include "core/crypto/Md5.h"
#include "core/crypto/Sha1.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Messages that end just before, on and after the block boundaries where
// the length field moves into a block of its own.
std::string BoundaryMessage(size_t length) {
    std::string m;
    // Byte i is (7i + 1) mod 256: 1, 8, 15 and so on. Byte 73 is the first zero (7 × 73 + 1 =
    // 512), so lengths of 74 and more hold one. Lengths 55 and 56 straddle the point where the
    // 8-byte length no longer fits in the last 64-byte block, as do 119 and 120 one block on.
    for (size_t i = 0; i < length; ++i) m += char((i * 7 + 1) & 0xff);
    return m;
}

// Md5Hex reads a C string, so it stops at the first zero byte. The 64 bytes hold the 32 digits and
// the terminator.
std::string Md5HexOf(const std::string& text) {
    char out[64];
    Md5Hex(text.c_str(), out, sizeof out);
    return out;
}

std::string Md5Of(const std::string& message) {
    MD5_CTX context;
    context.Update(reinterpret_cast<const uint8_t*>(message.data()), uint32_t(message.size()));
    uint8_t digest[16];
    context.Final(digest);
    return testing_support::ToHex(digest, 16);
}

std::string Sha1Of(const std::string& message) {
    Sha1Context context;
    Sha1Init(&context);
    Sha1Update(&context, reinterpret_cast<const uint8_t*>(message.data()), message.size());
    uint8_t digest[20];
    Sha1Final(&context, digest);
    return testing_support::ToHex(digest, 20);
}

std::string Sha256Of(const std::string& message) {
    HmacSha256 hash;
    hash.Init();
    // SHA-256 on its own is reached through the HMAC class's Sha256Update and Sha256Final, after
    // Init.
    hash.Sha256Update(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    uint8_t digest[32];
    hash.Sha256Final(digest);
    return testing_support::ToHex(digest, 32);
}

std::string HmacOf(const std::vector<uint8_t>& key, const std::string& message) {
    HmacSha256 mac;
    // Init, SetKey, Update, Final is the call order the HMAC checks use.
    mac.Init();
    mac.SetKey(key.data(), key.size());
    mac.Update(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    std::vector<uint8_t> out(32);
    mac.Final(out.data());
    return testing_support::ToHex(out.data(), out.size());
}

struct DigestCase {
    std::string message;
    const char* md5;
    const char* sha1;
    const char* sha256;
};

const std::string kMillionA(1000000, 'a');

TEST(Digest, PublishedAndBoundaryVectors) {
    // A null digest is not checked for that message, so MD5 is left out for the 56-letter and
    // million-a inputs.
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", nullptr,
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {kMillionA, nullptr, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", nullptr, nullptr},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr, nullptr},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", nullptr, nullptr},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
         nullptr, nullptr},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", nullptr, nullptr},
        {BoundaryMessage(55), "8c3eb046bcdb1f0ffe75fdbaf890cf13", "04bb34aef4880b625e6b1564a014abd25fc02bfe",
         "16fa57a0a3423a715d594516339f36189d6b5f93754a9714fef202616a9fabfe"},
        {BoundaryMessage(56), "d5e0fa3122448ddd3d843a9c5ed9e839", "83b9fcb6d3e3b20f376ab989a1b6353bcc6c0f44",
         "c37b44e5f1b18554b36966f4f8e08bfbf3164c4b6c10374d12d89850892073c5"},
        {BoundaryMessage(63), "1dd0d6ddeb881b118518c2881555f34b", "ab15090e8dbe512f3733350f9623ab11f9b5165b",
         "bbba992d2c85af960fb2987a1fd05e0aa82a3db3c740dd8982a9e273b75e36a3"},
        {BoundaryMessage(64), "7b412e00d38c31b0845a4f502d39d5e3", "54305ee7e4c7bc5a96afc6d1994fc52d9bcb665f",
         "66bd4633ed6f71c4ecfa4763bf7ba1c8ec7612de9aa6c0578a7b675207c71e0b"},
        {BoundaryMessage(65), "ba03b626aceb7b09c86c2d544afe1dce", "5985422a25357371ebd2a7f6ecd7eebed43db42c",
         "9f7dc47107b750a1f3d35db5d9547f24ef40da5b731b9540d4f43710a154f6c9"},
        {BoundaryMessage(119), "dac58560b386c3d5b29ebbdec5197e10", "6839d6c27f22ed884ac43ae6bd3bfcee9e04b938",
         "a3ed307b730fa77c07531300c6e4a282330011d4d4caf6bb7b63ae05950f4b66"},
        {BoundaryMessage(120), "6818845a0494b5fade3155f6a8e47b15", "8c40517a14ab8b78fd4b8958f4e31254a34c3fb0",
         "8e3b15d9fea7472655aa069620b7f8c2e55ee1499f763200a7515fe826e99d20"},
    };
    for (const auto& c : cases) {
        // Failures report the message length, which is what tells the cases apart.
        SCOPED_TRACE(c.message.size());
        if (c.md5) {
            EXPECT_EQ(Md5Of(c.message), c.md5);
        }
        // Md5HexOf would cut short messages holding a zero byte, the 119- and 120-byte ones here,
        // so those are checked through Md5Of alone.
        if (c.md5 && c.message.find('\0') == std::string::npos) {
            EXPECT_EQ(Md5HexOf(c.message), c.md5);
        }
        if (c.sha1) {
            EXPECT_EQ(Sha1Of(c.message), c.sha1);
        }
        if (c.sha256) {
            EXPECT_EQ(Sha256Of(c.message), c.sha256);
        }
    }
}

TEST(Digest, PiecewiseFeedingEqualsOneCall) {
    const std::string message = BoundaryMessage(200);
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
    // First pieces end before, on and after a 64-byte block, and one ends past two blocks, so
    // buffered bytes must carry across calls.
    for (size_t split : {1u, 55u, 63u, 64u, 65u, 130u}) {
        SCOPED_TRACE(split);
        MD5_CTX md5;
        md5.Update(bytes, split);
        md5.Update(bytes + split, uint32_t(message.size() - split));
        uint8_t md5Digest[16];
        // Final is expected to return 0.
        EXPECT_EQ(md5.Final(md5Digest), 0);
        EXPECT_EQ(testing_support::ToHex(md5Digest, 16), Md5Of(message));

        Sha1Context sha1;
        Sha1Init(&sha1);
        Sha1Update(&sha1, bytes, split);
        Sha1Update(&sha1, bytes + split, message.size() - split);
        uint8_t sha1Digest[20];
        Sha1Final(&sha1, sha1Digest);
        EXPECT_EQ(testing_support::ToHex(sha1Digest, 20), Sha1Of(message));

        HmacSha256 sha256;
        sha256.Init();
        sha256.Sha256Update(bytes, split);
        sha256.Sha256Update(bytes + split, message.size() - split);
        uint8_t sha256Digest[32];
        sha256.Sha256Final(sha256Digest);
        EXPECT_EQ(testing_support::ToHex(sha256Digest, 32), Sha256Of(message));
    }
}

TEST(Digest, FinalLeavesAFreshContext) {
    MD5_CTX md5;
    const uint8_t abc[] = {'a', 'b', 'c'};
    uint8_t digest[16];
    md5.Update(abc, 3);
    md5.Final(digest);
    // Reusing the context after Final must give abc's digest again; any state left over would
    // change it.
    md5.Update(abc, 3);
    md5.Final(digest);
    EXPECT_EQ(testing_support::ToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");

    HmacSha256 sha256;
    sha256.Init();
    uint8_t out[32];
    sha256.Sha256Update(abc, 3);
    sha256.Sha256Final(out);
    // There is no second Init between the two digests, so Sha256Final itself must leave the
    // context ready.
    sha256.Sha256Update(abc, 3);
    sha256.Sha256Final(out);
    EXPECT_EQ(testing_support::ToHex(out, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Md5Hex, OutputBuffers) {
    char big[260];
    std::memset(big, '#', sizeof big);
    Md5Hex("abc", big, sizeof big);
    EXPECT_STREQ(big, "900150983cd24fb0d6963f7d28e17f72");
    // Index 32 holds the terminator that STREQ already checked. From 33 on, every byte up to the
    // size given must be zero.
    for (size_t i = 33; i < sizeof big; ++i) ASSERT_EQ(big[i], 0) << i;  // the whole buffer is cleared

    Md5Hex("abc", nullptr, 64);  // nothing written, no failure

    char small[11];
    std::memset(small, '#', sizeof small);
    // Size 10 gives nine digits and a terminator, and the byte at index 10 stays untouched: the
    // text is cut, not overrun.
    Md5Hex("abc", small, 10);
    EXPECT_STREQ(small, "900150983");
    EXPECT_EQ(small[10], '#');

    char exact[33];
    // 33 bytes is the least that holds all 32 digits and the terminator.
    Md5Hex("abc", exact, sizeof exact);
    EXPECT_STREQ(exact, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Hex, HashesTheBytesUpToTheZero) {
    // The caller chooses the encoding: UTF-8 and ANSI forms of one letter differ.
    EXPECT_EQ(Md5HexOf("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    EXPECT_EQ(Md5HexOf("\xe9"), "3406877694691ddd1dfb0aca54681407");
    char out[64];
    // The literal's zero ends the input, so only abc is hashed.
    Md5Hex("abc\0def", out, sizeof out);
    EXPECT_STREQ(out, "900150983cd24fb0d6963f7d28e17f72");
}

struct HmacCase {
    const char* name;
    std::vector<uint8_t> key;
    std::string message;
    const char* mac;
};

TEST(HmacSha256, Rfc4231AndKeyLengthBoundary) {
    std::vector<uint8_t> key64;
    // 64 bytes fill one SHA-256 block exactly. key65 is one byte over, so it must be hashed down
    // before use, and the two lengths test that edge from both sides.
    for (int i = 1; i <= 64; ++i) key64.push_back(uint8_t(i));
    std::vector<uint8_t> key65 = key64;
    key65.push_back(65);
    std::vector<uint8_t> key4(25);
    // These are bytes 1 to 25, the key of case 4 below.
    for (int i = 0; i < 25; ++i) key4[i] = uint8_t(i + 1);
    const HmacCase cases[] = {
        {"rfc4231 1", std::vector<uint8_t>(20, 0x0b), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"rfc4231 2", Bytes("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"rfc4231 3", std::vector<uint8_t>(20, 0xaa), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"rfc4231 4", key4, std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"rfc4231 6", std::vector<uint8_t>(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"rfc4231 7", std::vector<uint8_t>(131, 0xaa),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        {"64-byte key, empty", key64, "", "a8bcfb5fbebd6dffec2993621ec46e39b5afa98d5ad06eb65063a2e7e207ba1a"},
        {"64-byte key", key64, "message", "2c0cad6f39bb306a50959b431754de20f89dd052f0f9ec9d01bea0a7c65a172d"},
        {"65-byte key, empty", key65, "", "ebd84bceb8262de51405765765f6bc9d4dbe4cf6c6b940160b902b42c89bb118"},
        {"65-byte key", key65, "message", "7a2d13317a634cfa226d4c0cc6bb3d920092720a07d209f346bffd8ef4a10fc6"},
    };
    for (const auto& c : cases) EXPECT_EQ(HmacOf(c.key, c.message), c.mac) << c.name;
}

TEST(HmacSha256, Rfc4231TruncatedOutput) {
    // Only the first 16 bytes of the MAC, 32 hex digits, are compared.
    EXPECT_EQ(HmacOf(std::vector<uint8_t>(20, 0x0c), "Test With Truncation").substr(0, 32),
              "a3b6167473100ee06e0c796c2955552b");
}

TEST(HmacSha256, SignsOneMessageAfterAnother) {
    // Each signature starts with SetKey on the object left by the last one.
    HmacSha256 mac;
    mac.Init();
    const std::vector<uint8_t> key = Bytes("Jefe");
    const std::string message = "what do ya want for nothing?";
    std::vector<uint8_t> out(32);
    for (int round = 0; round < 2; ++round) {
        // SetKey is the only reset between rounds. A matching second MAC shows that Final left
        // nothing that changes the next signature.
        mac.SetKey(key.data(), key.size());
        mac.Update(reinterpret_cast<const uint8_t*>(message.data()), message.size());
        mac.Final(out.data());
        EXPECT_EQ(testing_support::ToHex(out.data(), 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843") << round;
    }
}

}  // namespace
