// MD5 (RFC 1321) and the hex form of a text's digest, which signs the account
// requests, names the update checks and derives the machine code.
#pragma once

#include <cstddef>
#include <cstdint>

class MD5_CTX {
public:
    MD5_CTX();
    virtual ~MD5_CTX();
    MD5_CTX(const MD5_CTX&) = delete;
    MD5_CTX& operator=(const MD5_CTX&) = delete;

    // Back to the state of a fresh context.
    void Init();
    void Update(const uint8_t* input, uint32_t length);
    // Writes the 16-byte digest, then resets the context. Always returns 0.
    int Final(uint8_t digest[16]);

private:
    void Transform(const uint8_t block[64]);

    uint32_t state_[4];
    uint32_t count_[2];  // message length in bits, low word first
    uint8_t buffer_[64];
    uint8_t padding_[64];
};

// The MD5 of the bytes of `text` (up to its closing zero) as 32 lower-case hex
// digits, zero-terminated, in `out` (all outSize bytes are cleared first). A
// buffer shorter than 33 bytes receives as many leading digits as fit with
// the closing zero; a null `out` receives nothing.
void Md5Hex(const char* text, char* out, size_t outSize);
