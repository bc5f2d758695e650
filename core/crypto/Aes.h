// AES (FIPS-197; 128-, 192- and 256-bit keys) with a streaming context in
// four modes and optional PKCS#7 padding, and two whole-buffer calls for the
// statistics bodies (AES-128, ECB, PKCS#7).
//
// Calling order for the context: AesSetup; the key step (AesSetDecryptKey
// for decryption in ECB and CBC, AesSetEncryptKey for everything else);
// AesStart; any number of updates; one final. Each update and final may
// write up to the input length plus 16 bytes. A mode or padding mode out of
// range fails the final step with AesErrorArgument in every mode (the stream
// modes OFB and CFB pad nothing, but still refuse one). The lookup tables are
// constants, so any number of threads may use the cipher at once, each with
// its own context.
#pragma once

#include <cstddef>
#include <cstdint>

enum AesMode : int32_t { AesModeEcb = 1, AesModeCbc = 2, AesModeOfb = 3, AesModeCfb = 4 };
enum AesPadding : int32_t { AesPaddingNone = 1, AesPaddingPkcs7 = 2 };

// Results of the context operations; 0 is success.
enum AesError : uint32_t {
    AesOk = 0,
    AesErrorArgument = 0x1001,    // mode or padding mode out of range; output buffer equal to the input
    AesErrorKeyLength = 0x1002,   // key of other than 16, 24 or 32 bytes
    AesErrorPadding = 0x1003,     // PKCS#7 padding of the last block is wrong
    AesErrorUnpadded = 0x1004,    // ECB/CBC without padding finished off a block boundary
    AesErrorShortBlock = 0x1005,  // ECB/CBC decryption ended inside a block
};

struct AesContext {
    int32_t mode;
    int32_t padding;
    uint8_t iv[16];
    uint8_t chain[16];   // CBC chain value, OFB/CFB register
    uint8_t buffer[16];  // input not yet processed
    uint32_t count;      // bytes in buffer
    uint32_t keyWords;   // 4, 6 or 8; rounds = keyWords + 6
    uint32_t roundKeys[60];
};

// Stores mode, padding and iv (zeros when iv is null).
void AesSetup(int32_t mode, int32_t padding, const uint8_t* iv, AesContext* context);
[[nodiscard]] uint32_t AesSetEncryptKey(const uint8_t* key, size_t keyLength, AesContext* context);
[[nodiscard]] uint32_t AesSetDecryptKey(const uint8_t* key, size_t keyLength, AesContext* context);
// Empties the buffer and, except in ECB, loads the iv into the chain. Returns 0.
uint32_t AesStart(AesContext* context);

[[nodiscard]] uint32_t AesEncryptUpdate(AesContext* context, const uint8_t* input, size_t inputLength,
                                        uint8_t* output, size_t* written);
[[nodiscard]] uint32_t AesEncryptFinal(AesContext* context, uint8_t* output, size_t* written);
// Keeps between 1 and 16 bytes back for the final step.
[[nodiscard]] uint32_t AesDecryptUpdate(AesContext* context, const uint8_t* input, size_t inputLength,
                                        uint8_t* output, size_t* written);
[[nodiscard]] uint32_t AesDecryptFinal(AesContext* context, uint8_t* output, size_t* written);

// The pad length of a decrypted last block (1 to 16 for PKCS#7, 0 without
// padding), or AesErrorPadding / AesErrorArgument.
[[nodiscard]] uint32_t AesCheckPadding(const uint8_t* block, size_t length, int32_t padding);

// One block in place with the schedule of a context (rounds = keyWords + 6).
void AesEncryptBlock(const uint32_t* roundKeys, uint32_t rounds, uint8_t block[16]);
void AesDecryptBlock(const uint32_t* roundKeys, uint32_t rounds, uint8_t block[16]);

// AES-128 ECB with PKCS#7 of a whole buffer. On success *output is a new
// buffer that the caller releases with free(), *outputLength its length, and
// the result is 0; any failure gives -1 and no buffer. The decrypted text is
// followed by two zero bytes that outputLength does not count.
[[nodiscard]] int AesEncryptBuffer(const uint8_t* input, size_t inputLength, uint8_t** output,
                                   size_t* outputLength, const uint8_t* key);
[[nodiscard]] int AesDecryptBuffer(const uint8_t* input, size_t inputLength, uint8_t** output,
                                   size_t* outputLength, const uint8_t* key);
