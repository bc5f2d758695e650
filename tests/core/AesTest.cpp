/*
 * Checks the AES routines through their context interface and their whole-buffer helpers. Cipher
 * drives one message through setup, key schedule, start, updates and a final call, in chunks, so
 * that buffering across calls is tested along with the known-answer vectors. Further cases cover
 * partial stream blocks, PKCS#7 round trips, the error codes for bad keys, modes, paddings and
 * lengths, and refused in-place updates. Buffer tests check reference cipher text, failure returns
 * and two threads ciphering at once.
 */
#include "core/crypto/Aes.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the hex two digits at a time; a trailing odd digit is dropped.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const Bytes& bytes) { return testing_support::ToHex(bytes.data(), bytes.size()); }

// A 16-byte key, so the buffer helpers run with a 128-bit key.
const Bytes kStatKey = {'d', 'e', 'v', '-', 's', 't', 'a', 't', '-', 'k', 'e', 'y', '-', '0', '0', '1'};

// Runs one whole message through a context. `chunk` splits the input into
// updates of that size, so buffering across calls is exercised too.
uint32_t Cipher(bool encrypt, int32_t mode, int32_t padding, const Bytes& key, const Bytes& iv, const Bytes& input,
             Bytes& output, size_t chunk = 0) {
    AesContext context;
    // An empty iv passes null, as the ECB cases do.
    AesSetup(mode, padding, iv.empty() ? nullptr : iv.data(), &context);
    // Only ECB and CBC decryption need the inverse key schedule. CFB and OFB run the forward
    // cipher in both directions, so they take the encryption key.
    const bool inverse = !encrypt && (mode == AesModeEcb || mode == AesModeCbc);
    uint32_t result = inverse ? AesSetDecryptKey(key.data(), key.size(), &context)
                              : AesSetEncryptKey(key.data(), key.size(), &context);
    if (result) return result;
    AesStart(&context);
    // One spare block beyond the input leaves room for the block that PKCS#7 padding can add.
    output.assign(input.size() + 16, 0);
    size_t total = 0;
    // A chunk of 0 sends the whole input in one update. With an empty input the loop does not run
    // at all, and only the final call writes.
    const size_t step = chunk ? chunk : input.size();
    for (size_t offset = 0; offset < input.size(); offset += step) {
        const size_t piece = std::min(step, input.size() - offset);
        size_t written = 0;
        result = encrypt ? AesEncryptUpdate(&context, input.data() + offset, piece, output.data() + total, &written)
                         : AesDecryptUpdate(&context, input.data() + offset, piece, output.data() + total, &written);
        if (result) return result;
        total += written;
    }
    size_t written = 0;
    result = encrypt ? AesEncryptFinal(&context, output.data() + total, &written)
                     : AesDecryptFinal(&context, output.data() + total, &written);
    // Any failure leaves the output empty. On success, the output is cut to the bytes actually
    // written.
    output.resize(result ? 0 : total + written);
    return result;
}

TEST(Aes, Fips197Blocks) {
    struct Case {
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        const Bytes key = FromHex(c.key);
        AesContext encryptor;
        AesContext decryptor;
        ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), &encryptor), 0u);
        ASSERT_EQ(AesSetDecryptKey(key.data(), key.size(), &decryptor), 0u);
        // keyWords is the key length in 32-bit words: 4, 6 or 8. Adding 6 gives the 10, 12 or 14
        // rounds passed to the block calls.
        EXPECT_EQ(encryptor.keyWords, key.size() / 4);
        Bytes block = plain;
        // Ciphers the block in place with the raw block function, bypassing any mode or padding.
        AesEncryptBlock(encryptor.roundKeys, encryptor.keyWords + 6, block.data());
        EXPECT_EQ(ToHex(block), c.cipher) << c.key;
        AesDecryptBlock(decryptor.roundKeys, decryptor.keyWords + 6, block.data());
        EXPECT_EQ(block, plain) << c.key;
    }
}

TEST(Aes, Sp80038aAllModesBothDirections) {
    const Bytes plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const char* k128 = "2b7e151628aed2a6abf7158809cf4f3c";
    const char* k192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
    const char* k256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
    struct Case {
        int32_t mode;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {AesModeEcb, k128,
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed0306887b0c785e27e8a"
         "d3f8223207104725dd4"},
        {AesModeCbc, k128,
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fa"
         "c09120eca307586e1a7"},
        {AesModeCfb, k128,
         "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1"
         "c0eeac4c66f9ff7f2e6"},
        {AesModeOfb, k128,
         "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed8259740051e9c5fecf64344f7a82260edcc304c6528f659c"
         "77866a510d9c1d6ae5e"},
        {AesModeEcb, k192,
         "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eefef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6"
         "c72fb16691603c18e0e"},
        {AesModeCbc, k192,
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e008b0e27988598"
         "881d920a9e64f5615cd"},
        {AesModeCfb, k192,
         "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834"
         "fa042ae8fba584b09ff"},
        {AesModeOfb, k192,
         "cdc80d6fddf18cab34c25909c99a4174fcc28b8d4c63837c09e81700c11004018d9a9aeac0f6596f559c6d4daf59a5f26d9f200857ca6"
         "c3e9cac524bd9acc92a"},
        {AesModeEcb, k256,
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f"
         "3ff067d8d8f9e24ecc7"},
        {AesModeCbc, k256,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39be"
         "9fcda6c19078c6a9d1b"},
        {AesModeCfb, k256,
         "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407bdf10132415e54b92a13ed0a8267ae2f975a385741ab9c"
         "ef82031623d55b1e471"},
        {AesModeOfb, k256,
         "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d71ab47a086e86eedf39d1c5bba97c4080126141d67f37"
         "be8538f5a8be740e484"},
    };
    for (const auto& c : cases) {
        const Bytes key = FromHex(c.key);
        // The 64-byte message is four blocks. Chunks of 1, 7 and 33 bytes cut across block edges,
        // so every mode has to carry partial blocks between updates.
        for (size_t chunk : {size_t(0), size_t(1), size_t(7), size_t(16), size_t(33)}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << key.size() * 8 << " chunk " << chunk);
            Bytes cipher;
            ASSERT_EQ(Cipher(true, c.mode, AesPaddingNone, key, iv, plain, cipher, chunk), 0u);
            EXPECT_EQ(ToHex(cipher), c.cipher);
            Bytes back;
            ASSERT_EQ(Cipher(false, c.mode, AesPaddingNone, key, iv, cipher, back, chunk), 0u);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(Aes, StreamModesHandleAPartialLastBlock) {
    // OFB and CFB cipher text is as long as the plain text; the partial block
    // is the prefix of the whole-block result.
    const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    // 22 bytes: one whole block and 6 bytes of a second.
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03");
    struct Case {
        int32_t mode;
        const char* prefix;
    };
    const Case cases[] = {{AesModeOfb, "3b3fd92eb72dad20333449f8e83cfb4a7789508d1691"},
                          {AesModeCfb, "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3"}};
    for (const auto& c : cases) {
        Bytes cipher;
        // PKCS#7 is requested, yet the output stays 22 bytes long, because the stream modes add no
        // padding.
        ASSERT_EQ(Cipher(true, c.mode, AesPaddingPkcs7, key, iv, plain, cipher), 0u);
        EXPECT_EQ(ToHex(cipher), c.prefix) << c.mode;
        Bytes back;
        // Decrypts in 5-byte chunks, so the partial block arrives split across updates.
        ASSERT_EQ(Cipher(false, c.mode, AesPaddingPkcs7, key, iv, cipher, back, 5), 0u);
        EXPECT_EQ(back, plain) << c.mode;
    }
}

TEST(Aes, Pkcs7RoundTripsAtEveryLengthAroundABlock) {
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f1011121314151617");
    const Bytes iv = FromHex("f0e0d0c0b0a090807060504030201000");
    for (int32_t mode : {AesModeEcb, AesModeCbc}) {
        for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " length " << length);
            Bytes plain(length);
            for (size_t i = 0; i < length; ++i) plain[i] = uint8_t(i * 13);
            Bytes cipher;
            ASSERT_EQ(Cipher(true, mode, AesPaddingPkcs7, key, iv, plain, cipher, 5), 0u);
            // PKCS#7 always adds between 1 and 16 bytes. A length of 0 or 15 gives 16 bytes; 16 or
            // 17 gives 32; 33 gives 48. A whole extra block is added when the length is already a
            // multiple of 16.
            EXPECT_EQ(cipher.size(), (length / 16 + 1) * 16);
            Bytes back;
            ASSERT_EQ(Cipher(false, mode, AesPaddingPkcs7, key, iv, cipher, back, 5), 0u);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(Aes, ErrorCodes) {
    const Bytes key16(16, 7);
    Bytes out;
    // Key lengths of 20 and 0 are refused with the same code, and this comes from the key
    // schedule, before any data is processed.
    EXPECT_EQ(Cipher(true, AesModeEcb, AesPaddingPkcs7, Bytes(20, 7), {}, Bytes(16), out), 0x1002u);
    EXPECT_EQ(Cipher(false, AesModeCbc, AesPaddingPkcs7, Bytes(0), {}, Bytes(16), out), 0x1002u);
    // Mode values 5 and 0 are both refused, as are padding values 3 and 0.
    EXPECT_EQ(Cipher(true, 5, AesPaddingPkcs7, key16, {}, Bytes(16), out), 0x1001u);
    EXPECT_EQ(Cipher(true, 0, AesPaddingPkcs7, key16, {}, Bytes(3), out), 0x1001u);
    EXPECT_EQ(Cipher(true, AesModeEcb, 3, key16, {}, Bytes(3), out), 0x1001u);
    EXPECT_EQ(Cipher(false, AesModeCbc, 0, key16, {}, Bytes(16), out), 0x1001u);
    // Without padding, 17 bytes is not a whole number of blocks, so the encryption is refused.
    EXPECT_EQ(Cipher(true, AesModeCbc, AesPaddingNone, key16, {}, Bytes(17), out), 0x1004u);
    // An empty message with no padding succeeds, and Cipher trims the output to zero bytes.
    EXPECT_EQ(Cipher(true, AesModeEcb, AesPaddingNone, key16, {}, Bytes(0), out), 0u);
    EXPECT_TRUE(out.empty());
    // Cipher text of 17 or 15 bytes cannot be decrypted in any padding mode, since it is not a
    // whole number of blocks.
    EXPECT_EQ(Cipher(false, AesModeEcb, AesPaddingPkcs7, key16, {}, Bytes(17), out), 0x1005u);
    EXPECT_EQ(Cipher(false, AesModeCbc, AesPaddingNone, key16, {}, Bytes(15), out), 0x1005u);
}

TEST(Aes, PaddingOutOfRangeIsRefusedInEveryMode) {
    const Bytes key(16, 7);
    const Bytes iv(16, 3);
    for (int32_t mode : {AesModeEcb, AesModeCbc, AesModeOfb, AesModeCfb}) {
        for (bool encrypt : {true, false}) {
            // Cipher ignores what AesSetup gives. An out-of-range padding must therefore surface
            // from a later call, whatever the mode, direction or length, even with 0 bytes.
            for (int32_t padding : {0, 3, 9, -1}) {
                for (size_t length : {0u, 5u, 16u, 21u}) {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << (encrypt ? " encrypt" : " decrypt")
                                                    << ", padding " << padding << ", " << length << " bytes");
                    Bytes out;
                    EXPECT_EQ(Cipher(encrypt, mode, padding, key, iv, Bytes(length, 1), out), 0x1001u);
                }
            }
        }
    }
    // Within range the stream modes ignore the padding mode.
    for (int32_t mode : {AesModeOfb, AesModeCfb}) {
        Bytes none;
        Bytes pkcs7;
        // Both calls must give the same 21 bytes, which shows that padding within range makes no
        // difference to CFB or OFB.
        ASSERT_EQ(Cipher(true, mode, AesPaddingNone, key, iv, Bytes(21, 1), none), 0u);
        ASSERT_EQ(Cipher(true, mode, AesPaddingPkcs7, key, iv, Bytes(21, 1), pkcs7), 0u);
        EXPECT_EQ(none.size(), 21u);
        EXPECT_EQ(none, pkcs7);
    }
}

TEST(Aes, WrongPaddingIsRefusedAndNothingIsWritten) {
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
    struct Case {
        const char* name;
        Bytes last;
    };
    // Every byte is 4 except one 5 at index 13, so the last byte claims a padding of 4 that the
    // bytes before it do not all match.
    Bytes notAllN(16, 4);
    notAllN[13] = 5;
    const Case cases[] = {{"ends in 0", Bytes(16, 0)},
                          {"ends above 16", Bytes(16, 17)},
                          {"not all n", notAllN},
                          {"ends in 255", Bytes(16, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AesCheckPadding(c.last.data(), 16, AesPaddingPkcs7), 0x1003u);
        // Encrypt the bad block without padding, then decrypt it with PKCS#7.
        Bytes cipher;
        ASSERT_EQ(Cipher(true, AesModeEcb, AesPaddingNone, key, {}, c.last, cipher), 0u);
        AesContext context;
        AesSetup(AesModeEcb, AesPaddingPkcs7, nullptr, &context);
        ASSERT_EQ(AesSetDecryptKey(key.data(), key.size(), &context), 0u);
        AesStart(&context);
        // The 0xee fill shows afterwards whether any byte was written.
        Bytes output(32, 0xee);
        size_t written = 99;
        ASSERT_EQ(AesDecryptUpdate(&context, cipher.data(), cipher.size(), output.data(), &written), 0u);
        // The decryptor keeps back the last whole block until the final call, so the update hands
        // out nothing, and written is set from 99 down to 0.
        EXPECT_EQ(written, 0u);  // the last block waits for the final step
        // The final call finds the bad padding and writes nothing, so written stays 0 and all 32
        // bytes are still 0xee.
        EXPECT_EQ(AesDecryptFinal(&context, output.data(), &written), 0x1003u);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(output, Bytes(32, 0xee));
        uint8_t* plain = nullptr;
        size_t plainLength = 0;
        // The buffer helper refuses the same bad block with -1 and leaves the output pointer null.
        EXPECT_EQ(AesDecryptBuffer(cipher.data(), cipher.size(), &plain, &plainLength, key.data()), -1);
        EXPECT_EQ(plain, nullptr);
    }
    Bytes good(16, 3);
    // A valid padding gives the padding length: 3 for a block of 3s, 16 for a whole block of 16s.
    EXPECT_EQ(AesCheckPadding(good.data(), 16, AesPaddingPkcs7), 3u);
    EXPECT_EQ(AesCheckPadding(Bytes(16, 16).data(), 16, AesPaddingPkcs7), 16u);
    EXPECT_EQ(AesCheckPadding(Bytes(16, 0).data(), 16, AesPaddingNone), 0u);
    // A padding mode of 7 is out of range and is refused before the bytes are looked at.
    EXPECT_EQ(AesCheckPadding(good.data(), 16, 7), 0x1001u);
}

TEST(Aes, UpdateInPlaceIsRefusedOnlyWhenItWouldWrite) {
    const Bytes key(16, 1);
    AesContext context;
    AesSetup(AesModeCbc, AesPaddingPkcs7, nullptr, &context);
    ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), &context), 0u);
    AesStart(&context);
    Bytes data(40, 9);
    size_t written = 5;
    // Ten bytes only go into the context's partial block. Nothing is written, so aliasing the
    // output onto the input is allowed.
    EXPECT_EQ(AesEncryptUpdate(&context, data.data(), 10, data.data(), &written), 0u);  // buffered only
    EXPECT_EQ(written, 0u);
    // Six more bytes complete the block (10 + 6 = 16). That would write into the input, so the
    // in-place call is refused.
    EXPECT_EQ(AesEncryptUpdate(&context, data.data(), 6, data.data(), &written), 0x1001u);

    AesContext decryptor;
    AesSetup(AesModeEcb, AesPaddingPkcs7, nullptr, &decryptor);
    ASSERT_EQ(AesSetDecryptKey(key.data(), key.size(), &decryptor), 0u);
    AesStart(&decryptor);
    // The ECB decryptor keeps this block back for the final call, so this update writes nothing
    // and aliasing is allowed.
    EXPECT_EQ(AesDecryptUpdate(&decryptor, data.data(), 16, data.data(), &written), 0u);  // a whole block waits
    // One more byte would release the waiting block into the aliased buffer, so the update is
    // refused.
    EXPECT_EQ(AesDecryptUpdate(&decryptor, data.data(), 1, data.data(), &written), 0x1001u);
}

TEST(AesBuffer, LengthsAndReferenceCipherText) {
    struct Case {
        size_t length;
        const char* cipher;
    };
    // AES-128-ECB with PKCS#7 of `length` bytes 'x' under the development key.
    const Case cases[] = {
        {0, "3457125440db4d15a16062ba86106d93"},
        {15, "bda4989998ea4a1297f927c3fcae36a4"},
        {16, "41794ed8835128e2547d745cb1b382763457125440db4d15a16062ba86106d93"},
        {17, "41794ed8835128e2547d745cb1b382769ea9aecd6feb2b7ae5b7ee270f7d42d0"},
    };
    // In ECB, equal plain blocks give equal cipher blocks. So the 16-byte case ends with the
    // 0-byte case's block, a whole padding block. The 17-byte case begins with the 16-byte case's
    // first block.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string plain(c.length, 'x');
        uint8_t* cipher = nullptr;
        size_t cipherLength = 0;
        ASSERT_EQ(AesEncryptBuffer(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), &cipher,
                                   &cipherLength, kStatKey.data()),
                  0);
        EXPECT_EQ(testing_support::ToHex(cipher, cipherLength), c.cipher);

        uint8_t* back = nullptr;
        size_t backLength = 0;
        ASSERT_EQ(AesDecryptBuffer(cipher, cipherLength, &back, &backLength, kStatKey.data()), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), backLength), plain);
        // The decrypted buffer has one extra zero byte after the last byte of the text.
        EXPECT_EQ(back[backLength], 0);  // the text is zero-terminated
        // Both buffers come from the helpers and are released with std::free.
        std::free(back);
        std::free(cipher);
    }
}

TEST(AesBuffer, Failures) {
    const Bytes data(32, 1);
    uint8_t* out = nullptr;
    size_t length = 0;
    // A null key is refused by both helpers.
    EXPECT_EQ(AesEncryptBuffer(data.data(), data.size(), &out, &length, nullptr), -1);
    EXPECT_EQ(AesDecryptBuffer(data.data(), data.size(), &out, &length, nullptr), -1);
    // 17 bytes is not a whole number of blocks, so decryption is refused.
    EXPECT_EQ(AesDecryptBuffer(data.data(), 17, &out, &length, kStatKey.data()), -1);  // not whole blocks
    // A length whose output size cannot be counted is refused before any byte is read.
    EXPECT_EQ(AesEncryptBuffer(data.data(), SIZE_MAX - 4, &out, &length, kStatKey.data()), -1);
    // The same refusal is expected for a size of SIZE_MAX - 1, although only 32 bytes exist behind
    // the pointer.
    EXPECT_EQ(AesDecryptBuffer(data.data(), SIZE_MAX - 1, &out, &length, kStatKey.data()), -1);
    // All of these calls share `out`, and it is still null after every refusal.
    EXPECT_EQ(out, nullptr);
}

TEST(AesBuffer, TwoThreadsFromTheFirstUse) {
    // Both threads start ciphering at once in a fresh process.
    const std::string plain(1000, 'q');
    std::string results[2];
    auto work = [&](int index) {
        for (int round = 0; round < 50; ++round) {
            uint8_t* cipher = nullptr;
            size_t length = 0;
            // A failed call ends the thread early. Its slot then holds an earlier result, or stays
            // empty, and fails the comparison below.
            if (AesEncryptBuffer(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), &cipher, &length,
                                 kStatKey.data()) != 0)
                return;
            results[index] = testing_support::ToHex(cipher, length);
            std::free(cipher);
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    Bytes reference;
    // The reference comes from the context interface with ECB and PKCS#7, so both threads must
    // match what that path gives for the same key.
    ASSERT_EQ(Cipher(true, AesModeEcb, AesPaddingPkcs7, kStatKey, {}, Bytes(plain.begin(), plain.end()), reference), 0u);
    EXPECT_EQ(results[0], ToHex(reference));
    EXPECT_EQ(results[1], ToHex(reference));
}

}  // namespace
