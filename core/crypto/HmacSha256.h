// SHA-256 (FIPS 180-4) inside an HMAC object (RFC 2104); the matting client
// signs its requests with it.
//
// Use on the stack for one signature: Init, SetKey, Update..., Final. After
// Final the object holds the initial hash state and the key; the next message
// needs a new SetKey. Without a key, Sha256Update and Sha256Final alone give
// the plain SHA-256 of the bytes fed since Init (or the last finish).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class HmacSha256 {
public:
    HmacSha256() { Init(); }

    // Initial hash values, nothing fed.
    void Init();
    // Starts a message under this key. A key longer than 64 bytes is replaced
    // by its SHA-256 digest; shorter keys are zero-extended.
    void SetKey(const uint8_t* key, size_t length);
    void Update(const uint8_t* data, size_t length) { Sha256Update(data, length); }
    // Writes the 32-byte HMAC into out.
    void Final(uint8_t* out);

    void Sha256Update(const uint8_t* data, size_t length);
    // Writes the 32-byte digest into out and returns to the initial state.
    void Sha256Final(uint8_t* out);

private:
    static void Sha256Transform(uint32_t state[8], const uint32_t words[16]);
    void CompressBlock();
    void FeedPad(uint8_t fill);

    uint32_t state_[8];
    uint64_t count_;  // bytes fed since the last reset
    uint8_t block_[64];
    uint8_t pad_[64];
    std::vector<uint8_t> key_;
};
