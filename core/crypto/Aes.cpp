/*
 * Implements AES with lookup tables that BuildTables computes at compile time, so the cipher needs
 * no runtime setup and shares no mutable state. A context first takes mode, padding and iv, then a
 * key schedule, and AesStart primes its chain. The update calls gather input into 16-byte blocks
 * and hand each to EncryptOne or DecryptOne, which apply the mode. The final calls add or strip
 * PKCS#7 padding in ECB/CBC, or finish a partial keystream block in OFB/CFB. TransformBuffer runs
 * that whole sequence for the one-shot AES-128 ECB calls.
 */
#include "core/crypto/Aes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Multiplies by x in GF(2^8): shift left, and reduce by 0x1b when the top bit falls off. For
// example, 0x80 gives 0x1b and 0x57 gives 0xae.
constexpr uint8_t Xtime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

// Shift-and-add product: for each set bit of b, XORs in the matching doubling of a. Multiply(0x57,
// 0x13) sums 0x57, 0xae and 0x07, giving 0xfe.
constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    for (; b; b >>= 1, a = Xtime(a)) {
        if (b & 1) product ^= a;
    }
    return product;
}

// n must stay in 1..7 and 1..31 respectively so neither shift reaches the type's width; callers
// pass 1..4 and 8, 16, 24.
constexpr uint8_t RotateByte(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }
constexpr uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Everything the cipher looks up, derived from the field GF(2^8) with the
// reduction 0x1b and the affine constant 0x63 at compile time.
struct Tables {
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint32_t encrypt[4][256];  // SubBytes and MixColumns of one byte, per row
    uint32_t decrypt[4][256];  // InvSubBytes and InvMixColumns of one byte, per row
    uint32_t roundConstants[10];
};

constexpr Tables BuildTables() {
    Tables t{};
    uint8_t power[255]{};
    uint8_t log[256]{};
    uint8_t x = 1;
    // x ^ Xtime(x) is x times 3, so power[i] = 3^i and log inverts it; 3 generates all 255
    // non-zero elements.
    for (int i = 0; i < 255; ++i) {  // powers of the generator 3
        power[i] = x;
        log[x] = uint8_t(i);
        x = uint8_t(x ^ Xtime(x));
    }
    for (int i = 0; i < 256; ++i) {
        // The inverse is 3^(255 - log i), and the % 255 turns log 1 = 0 into index 0. 0 has no
        // inverse and maps to 0.
        const uint8_t inverse = i == 0 ? 0 : power[(255 - log[i]) % 255];
        // The affine step XORs the inverse with its four left rotations and 0x63; i = 0 gives
        // 0x63, as the assertion below checks.
        const uint8_t s = uint8_t(inverse ^ RotateByte(inverse, 1) ^ RotateByte(inverse, 2) ^ RotateByte(inverse, 3) ^
                                  RotateByte(inverse, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inverseSbox[s] = uint8_t(i);
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t s = t.sbox[i];
        const uint8_t v = t.inverseSbox[i];
        // One MixColumns column for the substitute s, top to bottom: 2s, s, s, 3s. The decrypt
        // word holds the inverse column 14v, 9v, 13v, 11v.
        const uint32_t e = (uint32_t(Multiply(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | Multiply(s, 3);
        const uint32_t d = (uint32_t(Multiply(v, 14)) << 24) | (uint32_t(Multiply(v, 9)) << 16) |
                           (uint32_t(Multiply(v, 13)) << 8) | Multiply(v, 11);
        for (int row = 0; row < 4; ++row) {
            // Row r's table is the same word rotated right by 8r bits, so a round XORs four
            // lookups instead of shifting each column.
            t.encrypt[row][i] = row ? RotateRight(e, 8 * row) : e;
            t.decrypt[row][i] = row ? RotateRight(d, 8 * row) : d;
        }
    }
    uint8_t rc = 1;
    // The constants 1, 2, 4, ..., 0x80, 0x1b, 0x36 sit in the top byte to line up with the rotated
    // word. AES-128 uses all ten; longer keys use fewer.
    for (int i = 0; i < 10; ++i, rc = Xtime(rc)) t.roundConstants[i] = uint32_t(rc) << 24;
    return t;
}

constexpr Tables kTables = BuildTables();
// Known values of the substitution box guard the table construction at compile time.
static_assert(kTables.sbox[0] == 0x63 && kTables.sbox[0x53] == 0xed && kTables.inverseSbox[0x63] == 0);

// Bytes enter words big-endian, so byte 0 of a column is the top byte the tables index.
uint32_t LoadWord(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void StoreWord(uint32_t w, uint8_t* p) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

uint32_t SubWord(uint32_t w) {
    return (uint32_t(kTables.sbox[w >> 24]) << 24) | (uint32_t(kTables.sbox[(w >> 16) & 0xff]) << 16) |
           (uint32_t(kTables.sbox[(w >> 8) & 0xff]) << 8) | kTables.sbox[w & 0xff];
}

// Gives InvMixColumns of a word. Each decrypt entry already includes InvSubBytes, so feeding it
// the sbox image of each byte cancels the substitution.
uint32_t InverseMixWord(uint32_t w) {
    const auto& d = kTables.decrypt;
    const auto& s = kTables.sbox;
    return d[0][s[w >> 24]] ^ d[1][s[(w >> 16) & 0xff]] ^ d[2][s[(w >> 8) & 0xff]] ^ d[3][s[w & 0xff]];
}

bool ValidKeyLength(const uint8_t* key, size_t length) {
    return key && (length == 16 || length == 24 || length == 32);
}

void ExpandKey(const uint8_t* key, size_t keyLength, AesContext* context) {
    const uint32_t nk = uint32_t(keyLength / 4);
    // One word per key column for rounds + 1 keys: 44, 52 or 60 for 4, 6 or 8 key words, which is
    // why roundKeys holds 60.
    const uint32_t total = 4 * (nk + 7);
    uint32_t* w = context->roundKeys;
    for (uint32_t i = 0; i < nk; ++i) w[i] = LoadWord(key + 4 * i);
    for (uint32_t i = nk; i < total; ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // Every nk-th word rotates left one byte, substitutes and adds a round constant. For
            // nk = 4, word 4 takes constant 0 and word 40 constant 9.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ kTables.roundConstants[i / nk - 1];
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    context->keyWords = nk;
}

void XorBlock(uint8_t* target, const uint8_t* source) {
    for (int i = 0; i < 16; ++i) target[i] ^= source[i];
}

bool ValidMode(int32_t mode) { return mode >= AesModeEcb && mode <= AesModeCfb; }
// Stream modes never pad, but a padding mode out of range is refused in every
// mode alike.
bool ValidPadding(int32_t padding) { return padding == AesPaddingNone || padding == AesPaddingPkcs7; }
bool IsBlockMode(int32_t mode) { return mode == AesModeEcb || mode == AesModeCbc; }
uint32_t Rounds(const AesContext* context) { return context->keyWords + 6; }

// CBC leaves the ciphertext in chain for the next block. OFB keeps re-encrypting chain as its
// keystream. CFB encrypts chain, and the XOR with the plaintext becomes both the output and the
// next register.
void EncryptOne(AesContext* c, const uint8_t* in, uint8_t* out) {
    switch (c->mode) {
    case AesModeEcb:
        std::memcpy(out, in, 16);
        AesEncryptBlock(c->roundKeys, Rounds(c), out);
        break;
    case AesModeCbc:
        XorBlock(c->chain, in);
        AesEncryptBlock(c->roundKeys, Rounds(c), c->chain);
        std::memcpy(out, c->chain, 16);
        break;
    case AesModeOfb:
        AesEncryptBlock(c->roundKeys, Rounds(c), c->chain);
        for (int i = 0; i < 16; ++i) out[i] = in[i] ^ c->chain[i];
        break;
    default:  // CFB
        AesEncryptBlock(c->roundKeys, Rounds(c), c->chain);
        XorBlock(c->chain, in);
        std::memcpy(out, c->chain, 16);
        break;
    }
}

// OFB and CFB run the cipher forward here too, which is why only ECB and CBC need the reversed
// schedule from AesSetDecryptKey.
void DecryptOne(AesContext* c, const uint8_t* in, uint8_t* out) {
    uint8_t block[16];
    switch (c->mode) {
    case AesModeEcb:
        std::memcpy(out, in, 16);
        AesDecryptBlock(c->roundKeys, Rounds(c), out);
        break;
    case AesModeCbc:
        // CBC decrypts a copy and copies `in` into chain only after the old chain value is used,
        // so the previous ciphertext is still there for the XOR.
        std::memcpy(block, in, 16);
        AesDecryptBlock(c->roundKeys, Rounds(c), block);
        XorBlock(block, c->chain);
        std::memcpy(c->chain, in, 16);
        std::memcpy(out, block, 16);
        break;
    case AesModeOfb:
        AesEncryptBlock(c->roundKeys, Rounds(c), c->chain);
        for (int i = 0; i < 16; ++i) out[i] = in[i] ^ c->chain[i];
        break;
    default:  // CFB
        std::memcpy(block, c->chain, 16);
        AesEncryptBlock(c->roundKeys, Rounds(c), block);
        std::memcpy(c->chain, in, 16);
        for (int i = 0; i < 16; ++i) out[i] = in[i] ^ block[i];
        break;
    }
}

using BlockStep = void (*)(AesContext*, const uint8_t*, uint8_t*);

// Gathers input into whole blocks. `keep` is the least number of bytes
// that may stay buffered once a block is processed: 0 when encrypting, 1 when
// decrypting (the last block waits for the final step).
uint32_t Update(AesContext* c, const uint8_t* input, size_t length, uint8_t* output, size_t* written, BlockStep step,
                size_t keep) {
    *written = 0;
    if (!ValidMode(c->mode)) return AesErrorArgument;
    // Example: encrypting 30 new bytes with 10 already buffered, 6 complete the buffered block,
    // one more block follows from input offsets 6..21, and 8 bytes stay. Decrypting 32 fresh bytes
    // emits 16 and keeps the last 16, because keep is 1.
    if (c->count + length < 16 + keep) {
        if (length) std::memcpy(c->buffer + c->count, input, length);
        c->count += uint32_t(length);
        return AesOk;
    }
    // Writes at output + produced run ahead of reads at input + used by the bytes buffered before
    // the call, so a shared buffer would overwrite unread input.
    if (output == input) return AesErrorArgument;
    size_t used = 16 - c->count;
    std::memcpy(c->buffer + c->count, input, used);
    step(c, c->buffer, output);
    size_t produced = 16;
    for (; length - used >= 16 + keep; used += 16, produced += 16) step(c, input + used, output + produced);
    c->count = uint32_t(length - used);
    std::memcpy(c->buffer, input + used, c->count);
    *written = produced;
    return AesOk;
}

}  // namespace

void AesEncryptBlock(const uint32_t* rk, uint32_t rounds, uint8_t block[16]) {
    const auto& te = kTables.encrypt;
    uint32_t s0 = LoadWord(block) ^ rk[0];
    uint32_t s1 = LoadWord(block + 4) ^ rk[1];
    uint32_t s2 = LoadWord(block + 8) ^ rk[2];
    uint32_t s3 = LoadWord(block + 12) ^ rk[3];
    // Each of the rounds - 1 full rounds does SubBytes, ShiftRows and MixColumns through the
    // tables. ShiftRows appears as output column c taking row r from state column c + r.
    for (uint32_t r = 1; r < rounds; ++r) {
        rk += 4;
        const uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xff] ^ te[2][(s2 >> 8) & 0xff] ^ te[3][s3 & 0xff] ^ rk[0];
        const uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xff] ^ te[2][(s3 >> 8) & 0xff] ^ te[3][s0 & 0xff] ^ rk[1];
        const uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xff] ^ te[2][(s0 >> 8) & 0xff] ^ te[3][s1 & 0xff] ^ rk[2];
        const uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xff] ^ te[2][(s1 >> 8) & 0xff] ^ te[3][s2 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint8_t* s = kTables.sbox;
    // The last round has no MixColumns, so it uses the plain sbox; row r of output column c again
    // comes from column c + r.
    const uint32_t columns[4][4] = {{s0, s1, s2, s3}, {s1, s2, s3, s0}, {s2, s3, s0, s1}, {s3, s0, s1, s2}};
    for (int c = 0; c < 4; ++c) {
        const uint32_t w = (uint32_t(s[columns[c][0] >> 24]) << 24) | (uint32_t(s[(columns[c][1] >> 16) & 0xff]) << 16) |
                           (uint32_t(s[(columns[c][2] >> 8) & 0xff]) << 8) | s[columns[c][3] & 0xff];
        StoreWord(w ^ rk[c], block + 4 * c);
    }
}

void AesDecryptBlock(const uint32_t* rk, uint32_t rounds, uint8_t block[16]) {
    const auto& td = kTables.decrypt;
    uint32_t s0 = LoadWord(block) ^ rk[0];
    uint32_t s1 = LoadWord(block + 4) ^ rk[1];
    uint32_t s2 = LoadWord(block + 8) ^ rk[2];
    uint32_t s3 = LoadWord(block + 12) ^ rk[3];
    for (uint32_t r = 1; r < rounds; ++r) {
        rk += 4;
        // This is the equivalent inverse cipher: row r comes from column c - r, and the round keys
        // must have been prepared by AesSetDecryptKey.
        const uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xff] ^ td[2][(s2 >> 8) & 0xff] ^ td[3][s1 & 0xff] ^ rk[0];
        const uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xff] ^ td[2][(s3 >> 8) & 0xff] ^ td[3][s2 & 0xff] ^ rk[1];
        const uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xff] ^ td[2][(s0 >> 8) & 0xff] ^ td[3][s3 & 0xff] ^ rk[2];
        const uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xff] ^ td[2][(s1 >> 8) & 0xff] ^ td[3][s0 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint8_t* v = kTables.inverseSbox;
    const uint32_t columns[4][4] = {{s0, s3, s2, s1}, {s1, s0, s3, s2}, {s2, s1, s0, s3}, {s3, s2, s1, s0}};
    for (int c = 0; c < 4; ++c) {
        const uint32_t w = (uint32_t(v[columns[c][0] >> 24]) << 24) | (uint32_t(v[(columns[c][1] >> 16) & 0xff]) << 16) |
                           (uint32_t(v[(columns[c][2] >> 8) & 0xff]) << 8) | v[columns[c][3] & 0xff];
        StoreWord(w ^ rk[c], block + 4 * c);
    }
}

void AesSetup(int32_t mode, int32_t padding, const uint8_t* iv, AesContext* context) {
    context->mode = mode;
    context->padding = padding;
    // A null iv gives zeros.
    if (iv) {
        std::memcpy(context->iv, iv, 16);
    } else {
        std::memset(context->iv, 0, 16);
    }
}

uint32_t AesSetEncryptKey(const uint8_t* key, size_t keyLength, AesContext* context) {
    if (!ValidKeyLength(key, keyLength)) return AesErrorKeyLength;
    ExpandKey(key, keyLength, context);
    return AesOk;
}

uint32_t AesSetDecryptKey(const uint8_t* key, size_t keyLength, AesContext* context) {
    if (!ValidKeyLength(key, keyLength)) return AesErrorKeyLength;
    ExpandKey(key, keyLength, context);
    const uint32_t rounds = Rounds(context);
    uint32_t* w = context->roundKeys;
    // Reverses the order of the rounds + 1 four-word keys. For AES-128, key 0 swaps with key 10
    // and key 1 with key 9, and the loop stops when i meets j at key 5.
    for (uint32_t i = 0, j = 4 * rounds; i < j; i += 4, j -= 4) {
        for (int k = 0; k < 4; ++k) {
            const uint32_t t = w[i + k];
            w[i + k] = w[j + k];
            w[j + k] = t;
        }
    }
    // The inner round keys get InvMixColumns so AesDecryptBlock can add them after its table
    // lookups; the first and last keys stay as they are.
    for (uint32_t i = 4; i < 4 * rounds; ++i) w[i] = InverseMixWord(w[i]);
    return AesOk;
}

uint32_t AesStart(AesContext* context) {
    context->count = 0;
    // ECB never reads chain, so only the other modes load the iv. Calling AesStart again restarts
    // a message under the same key.
    if (context->mode != AesModeEcb) std::memcpy(context->chain, context->iv, 16);
    return AesOk;
}

uint32_t AesEncryptUpdate(AesContext* context, const uint8_t* input, size_t inputLength, uint8_t* output,
                          size_t* written) {
    return Update(context, input, inputLength, output, written, EncryptOne, 0);
}

uint32_t AesDecryptUpdate(AesContext* context, const uint8_t* input, size_t inputLength, uint8_t* output,
                          size_t* written) {
    return Update(context, input, inputLength, output, written, DecryptOne, 1);
}

uint32_t AesEncryptFinal(AesContext* c, uint8_t* output, size_t* written) {
    *written = 0;
    if (!ValidMode(c->mode) || !ValidPadding(c->padding)) return AesErrorArgument;
    if (IsBlockMode(c->mode)) {
        if (c->padding == AesPaddingNone) {
            if (c->count != 0) return AesErrorUnpadded;
        } else {
            // PKCS#7 always adds 1 to 16 bytes, each holding that count: 11 bytes buffered get
            // five 0x05 bytes, and an empty buffer gets a whole block of 0x10.
            const uint8_t n = uint8_t(16 - c->count);
            std::memset(c->buffer + c->count, n, n);
            EncryptOne(c, c->buffer, output);
            *written = 16;
        }
    } else {
        // OFB and CFB turn the 0 to 15 leftover bytes into as many output bytes with one more
        // keystream block; nothing is padded.
        AesEncryptBlock(c->roundKeys, Rounds(c), c->chain);
        for (uint32_t i = 0; i < c->count; ++i) output[i] = c->buffer[i] ^ c->chain[i];
        if (c->mode == AesModeCfb) XorBlock(c->chain, c->buffer);
        *written = c->count;
    }
    c->count = 0;
    return AesOk;
}

uint32_t AesDecryptFinal(AesContext* c, uint8_t* output, size_t* written) {
    *written = 0;
    if (!ValidMode(c->mode) || !ValidPadding(c->padding)) return AesErrorArgument;
    if (IsBlockMode(c->mode)) {
        // Once any input has arrived, the keep of 1 leaves 1 to 16 bytes here, so 0 means the
        // whole input was empty.
        if (c->count == 0) return AesOk;
        if (c->count != 16) return AesErrorShortBlock;
        uint8_t block[16];
        DecryptOne(c, c->buffer, block);
        // Pad lengths are 1..16 and the error codes lie above 0x1000, so one return value carries
        // both. Without padding, pad is 0 and all 16 bytes come out.
        const uint32_t pad = AesCheckPadding(block, 16, c->padding);
        if (pad == AesErrorPadding || pad == AesErrorArgument) return pad;
        std::memcpy(output, block, 16 - pad);
        *written = 16 - pad;
    } else {
        uint8_t stream[16];
        // Working on a copy keeps chain unchanged; the leftover bytes are XORed with the
        // encryption of chain, the next keystream block in both modes.
        std::memcpy(stream, c->chain, 16);
        AesEncryptBlock(c->roundKeys, Rounds(c), stream);
        for (uint32_t i = 0; i < c->count; ++i) output[i] = c->buffer[i] ^ stream[i];
        *written = c->count;
    }
    c->count = 0;
    return AesOk;
}

uint32_t AesCheckPadding(const uint8_t* block, size_t length, int32_t padding) {
    if (padding == AesPaddingNone) return 0;
    if (padding != AesPaddingPkcs7) return AesErrorArgument;
    // An empty block gives n = 0, which the range check rejects. A block ending in 03 03 03
    // returns 3.
    const uint8_t n = length ? block[length - 1] : 0;
    if (n < 1 || n > 16 || n > length) return AesErrorPadding;
    for (size_t i = length - n; i < length; ++i) {
        if (block[i] != n) return AesErrorPadding;
    }
    return n;
}

namespace {

// The one-shot form shared by both directions.
int TransformBuffer(const uint8_t* input, size_t inputLength, uint8_t** output, size_t* outputLength,
                    const uint8_t* key, bool encrypt) {
    // A null input is accepted only with length 0, which encrypts to one block of padding and
    // decrypts to nothing.
    if (!key || !output || !outputLength || (!input && inputLength)) return -1;
    // Encryption writes at most inputLength + 16 bytes; decryption leaves two
    // zero bytes behind the text.
    const size_t extra = encrypt ? 16 : 2;
    // Keeps inputLength + extra from wrapping past SIZE_MAX.
    if (inputLength > SIZE_MAX - extra) return -1;
    // calloc zeroes the whole buffer, which supplies the two zero bytes after the decrypted text.
    auto* buffer = static_cast<uint8_t*>(std::calloc(inputLength + extra, 1));
    if (!buffer) return -1;
    AesContext context;
    AesSetup(AesModeEcb, AesPaddingPkcs7, nullptr, &context);
    size_t body = 0;
    size_t tail = 0;
    // Each step returns 0 on success, so || stops at the first non-zero code; the key is read as
    // 16 bytes.
    const bool failed =
        encrypt ? (AesSetEncryptKey(key, 16, &context) || AesStart(&context) ||
                   AesEncryptUpdate(&context, input, inputLength, buffer, &body) ||
                   AesEncryptFinal(&context, buffer + body, &tail))
                : (AesSetDecryptKey(key, 16, &context) || AesStart(&context) ||
                   AesDecryptUpdate(&context, input, inputLength, buffer, &body) ||
                   AesDecryptFinal(&context, buffer + body, &tail));
    if (failed) {
        std::free(buffer);
        return -1;
    }
    *output = buffer;
    *outputLength = body + tail;
    return 0;
}

}  // namespace

int AesEncryptBuffer(const uint8_t* input, size_t inputLength, uint8_t** output, size_t* outputLength,
                     const uint8_t* key) {
    return TransformBuffer(input, inputLength, output, outputLength, key, true);
}

int AesDecryptBuffer(const uint8_t* input, size_t inputLength, uint8_t** output, size_t* outputLength,
                     const uint8_t* key) {
    return TransformBuffer(input, inputLength, output, outputLength, key, false);
}
